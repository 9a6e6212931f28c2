// The corvane program.
#include "shell/application.h"

int main(int argc, char** argv) {
    return CorvaneMain(argc, argv);
}
