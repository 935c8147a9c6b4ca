#include "app/ui/program.h"
#include "app/web/przegladarka_web.h"

int main(int argc, char* argv[]) {
  dira::ustaw_przegladarke_web();
  return dira::uruchom_program(argc, argv);
}
