// velmora-catalog: tools for the people who publish the catalog, built on the app's own
// decoding and stores. KIND is one of mods, cars, tracks, maps, servers.
#include <iostream>
#include <vector>

#include "tools/catalog/CatalogCommand.h"

namespace {

using velmora::catalog::CatalogCommand;

// One entry per command group; each group is implemented in its own file.
const std::vector<const CatalogCommand*>& commands() {
    static const std::vector<const CatalogCommand*> all = {
        &velmora::catalog::checkCommand(),
        &velmora::catalog::storeCommand(),
        &velmora::catalog::pullCommand(),
    };
    return all;
}

void printUsage(std::ostream& out) {
    out << "usage:\n";
    for (const CatalogCommand* command : commands()) {
        std::string_view usage = command->usage;
        while (!usage.empty()) {
            std::size_t end = usage.find('\n');
            out << "  " << usage.substr(0, end) << "\n";
            usage.remove_prefix(end == std::string_view::npos ? usage.size() : end + 1);
        }
    }
    out << "KIND is mods, cars, tracks, maps or servers; the database defaults to the app's own file.\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
        printUsage(arguments.empty() ? std::cerr : std::cout);
        return arguments.empty() ? velmora::catalog::usageError : velmora::catalog::success;
    }
    for (const CatalogCommand* command : commands()) {
        if (command->name == arguments[0]) return command->run(std::span(arguments).subspan(1), std::cout, std::cerr);
    }
    std::cerr << "velmora-catalog: unknown command \"" << arguments[0] << "\"\n";
    printUsage(std::cerr);
    return velmora::catalog::usageError;
}
