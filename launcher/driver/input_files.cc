/*
 * Holds the one LauncherInputFiles object that Launcher's static code shares.
 */
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"

LauncherInputFiles Launcher::m_inputFiles;
