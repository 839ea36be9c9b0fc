// virelo check: findings on definition files, and on a data file against them.
#pragma once

#include <CLI/CLI.hpp>

namespace virelo::cli {

// Registers the subcommand; RunCheck runs it once it has been parsed.
CLI::App* AddCheckCommand(CLI::App& app);
// Exit status: 0 clean, 1 warnings only, 2 errors.
int RunCheck();

}  // namespace virelo::cli
