#include "calc/program_flow.h"
