#include <QCoreApplication>

#include "app/ui/program.h"
#include "app/web/przegladarka_web.h"

int main(int argc, char* argv[]) {
  // Qt WebEngine comes in a module loaded after the application is made: what it would set
  // before, when linked, is set here (a context shared with it, and its scene graph on OpenGL).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
  dira::ustaw_przegladarke_web();
  return dira::uruchom_program(argc, argv);
}
