#include "archive/launcher_input_files.h"
#include "driver/launcher.h"

LauncherInputFiles Launcher::m_inputFiles;
