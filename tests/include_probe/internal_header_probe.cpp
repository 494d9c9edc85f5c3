// Another folder may not include the tool's internal header, though it links the tool.
#include "cli/cli_run.h"
