// "Admin" and "Zapisz params" follow the signed-in account's administrator right, asked after
// the sign-in (the window is built before it): hidden without a server, shown for the account
// of the server's administrators' group.
#include "app/ui/polecenia_administracji.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "../konto_testowe.h"

namespace dira {
namespace {

class MenuAdministracji : public KontoTestowe {};

TEST_F(MenuAdministracji, ShownByTheServersRightAfterTheSignIn) {
  QMenuBar pasek;
  auto* admin = pasek.addMenu("Admin");
  admin->setObjectName("mnu_admin2");
  auto* params = pasek.addMenu("Zapisz params");
  params->setObjectName("mnu_zapisz_params");
  auto* serwer = session().db_srv;
  ustaw_serwer_sesji(nullptr);
  pokaz_menu_administracji(&pasek);
  EXPECT_FALSE(admin->menuAction()->isVisible());
  EXPECT_FALSE(params->menuAction()->isVisible());
  ustaw_serwer_sesji(serwer);  // "Admin" of the group "Admin"
  pokaz_menu_administracji(&pasek);
  EXPECT_TRUE(admin->menuAction()->isVisible());
  EXPECT_TRUE(params->menuAction()->isVisible());
}

}  // namespace
}  // namespace dira
