#pragma once
// A command group of velmora-catalog: its name (the first argument), a usage text and the
// function that runs it with the remaining arguments. main() dispatches on the name; each group
// lives in its own file and is listed in main.cpp.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace velmora::catalog {

// Exit codes shared by every command.
enum ExitCode : int { success = 0, failure = 1, usageError = 2 };

struct CatalogCommand {
    std::string_view name;
    std::string_view usage;  // one or more lines, each starting with "velmora-catalog "
    int (*run)(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);
};

const CatalogCommand& checkCommand();
const CatalogCommand& storeCommand();
const CatalogCommand& pullCommand();

}  // namespace velmora::catalog
