// Another folder may include the tool's public header.
#include "cli/cli_arguments.h"
