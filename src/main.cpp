/*
 * Entry point: returns whatever lanvora::app::run gives for the program's arguments.
 */
#include "app/run.h"

int main(int argc, char** argv) { return lanvora::app::run(argc, argv); }
