// velmora-catalog check KIND FILE: decodes a content document with the app's rules.
#include <ostream>

#include "tools/catalog/CatalogCommand.h"
#include "tools/catalog/CatalogKinds.h"

namespace velmora::catalog {

namespace {

// Exactly two arguments are taken, KIND and FILE. A wrong count or an unknown kind returns
// usageError, an unreadable or rejected file returns failure, and out receives records only on
// success.
int runCheck(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    if (arguments.size() != 2) {
        err << "usage: " << checkCommand().usage << "\n";
        return usageError;
    }
    auto kind = kindNamed(arguments[0]);
    if (!kind) {
        err << "velmora-catalog: unknown kind \"" << arguments[0] << "\" (use " << kindNames << ")\n";
        return usageError;
    }
    std::string bytes, problem;
    if (!readFile(std::string(arguments[1]), bytes, problem)) {
        err << "velmora-catalog: " << problem << "\n";
        return failure;
    }
    auto decoded = decodeDocument(*kind, bytes);
    if (auto* error = std::get_if<DecodingError>(&decoded)) {
        err << "velmora-catalog: rejected " << arguments[1] << ": " << error->description() << "\n";
        return failure;
    }
    // Reached only when the variant holds Records.
    printRecords(std::get<Records>(decoded), out);
    return success;
}

}  // namespace

const CatalogCommand& checkCommand() {
    static const CatalogCommand command{"check", "velmora-catalog check KIND FILE", runCheck};
    return command;
}

}  // namespace velmora::catalog
