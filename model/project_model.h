#pragma once
// The record tables of a project file (.kk5) and of the account server.

#include <string_view>

#include "kit/db/schema.h"

namespace kit::db {
class store;
}

namespace dira {

/// The project model: Obj, Obj_box, ObjKarto, Opcje, Adr, Dok, ArchObj, Undo, in that
/// order, with their indexes. An empty root name gives "root".
kit::db::model model_projektu(std::string_view root = {});

/// The server model: AuthGroup, AuthUser, Dane, Dokument, DokumentWersja, Robota, DokumentOrg,
/// RobotaNumer, NotatkiPnar. An empty root gives "dodi_k5".
kit::db::model model_serwera(std::string_view root = {});

/// The login rule of the server: the account named `user_name` exists and is active.
bool CanUserLog(kit::db::store& server, std::string_view user_name);

}  // namespace dira
