// Command-line options of antena.
#pragma once
