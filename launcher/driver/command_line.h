// The vocabularies of the command line (command_line.cc), by name: the "-tw:" options and
// the actions of an input file, each in its table's order. The copies kept outside the code
// (the authors' guide) are tested against them.
#ifndef LAUNCHER_DRIVER_COMMAND_LINE_H
#define LAUNCHER_DRIVER_COMMAND_LINE_H

class StringDeque;

void commandLineOptionNames(StringDeque& names);
void inputFileActionNames(StringDeque& names);

#endif
