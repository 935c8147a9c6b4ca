#include "app/ui/program.h"

int main(int argc, char* argv[]) { return dira::uruchom_program(argc, argv); }
