// velmora-catalog store import|list: the app's own stores on a database file.
#include <filesystem>
#include <ostream>

#include "app/data/ContentDatabase.h"
#include "app/data/ItemStoreService.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "tools/catalog/CatalogCommand.h"
#include "tools/catalog/CatalogKinds.h"

namespace velmora::catalog {

namespace {

namespace fs = std::filesystem;

// Holds views into the caller's arguments through action and kind.name, so those arguments must
// outlive it.
struct StoreArguments {
    std::string_view action;
    Kind kind;
    std::string file;  // import only
    fs::path database;
    bool databaseGiven = false;  // --db; else the app's own file, whose folder the app makes
};

// --db may stand anywhere and the last one wins; everything else is positional: action, kind and,
// for import, a file. For example "import cars a.json --db x" leaves three positionals.
std::optional<StoreArguments> parse(std::span<const std::string_view> arguments, std::ostream& err) {
    std::vector<std::string_view> positional;
    std::optional<fs::path> database;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--db") {
            if (i + 1 >= arguments.size()) {
                err << "velmora-catalog: --db needs a path\n";
                return std::nullopt;
            }
            database = fs::path(arguments[++i]);
        } else {
            positional.push_back(arguments[i]);
        }
    }
    bool isImport = !positional.empty() && positional[0] == "import";
    bool isList = !positional.empty() && positional[0] == "list";
    // import needs three positionals and list needs two; any other action or count prints the
    // usage.
    if ((!isImport && !isList) || positional.size() != (isImport ? 3u : 2u)) {
        err << "usage:\n" << storeCommand().usage << "\n";
        return std::nullopt;
    }
    auto kind = kindNamed(positional[1]);
    if (!kind) {
        err << "velmora-catalog: unknown kind \"" << positional[1] << "\" (use " << kindNames << ")\n";
        return std::nullopt;
    }
    return StoreArguments{positional[0], *kind, isImport ? std::string(positional[2]) : std::string(),
                          database ? *database : ContentDatabase::defaultFileURL(), database.has_value()};
}

// Opens the stores on `file` unless the file is one the app would have to move aside.
bool openStores(const fs::path& file, std::ostream& err) {
    // The check comes before useFile points the shared database at this file; a non-empty problem
    // stops here with nothing opened.
    std::string problem = platform::ObjectDatabase::problemWithFile(ContentDatabase::configuration(file));
    if (!problem.empty()) {
        err << "velmora-catalog: cannot use the database " << file.string() << ": " << problem << "\n";
        return false;
    }
    ContentDatabase::useFile(file);
    // A file that passes the check can still fail to open.
    if (!ContentDatabase::shared()->isAvailable()) {
        err << "velmora-catalog: cannot open the database " << file.string() << "\n";
        return false;
    }
    return true;
}

// The total held after a save, which is reported next to the number of records imported.
std::size_t storedCount(const Kind& kind) {
    if (kind.category) return itemStoreService(*kind.category).fetchAllItems().size();
    return ServerRealmManagerSharedImp::shared().fetchAllServers().size();
}

int runStore(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    auto parsed = parse(arguments, err);
    if (!parsed) return usageError;
    // Only a path given with --db is checked; the default file's folder is left to the app.
    if (std::string problem; parsed->databaseGiven && !databaseFolderExists(parsed->database, problem)) {
        err << "velmora-catalog: " << problem << "\n";
        return failure;
    }
    if (parsed->action == "list") {
        // A missing file makes list fail before openStores, so it never opens a store on an empty
        // path.
        if (!fs::exists(parsed->database)) {
            err << "velmora-catalog: no database at " << parsed->database.string() << "\n";
            return failure;
        }
        if (!openStores(parsed->database, err)) return failure;
        if (parsed->kind.category)
            printRecords(Records(itemStoreService(*parsed->kind.category).fetchAllItems()), out);
        else
            printRecords(Records(ServerRealmManagerSharedImp::shared().fetchAllServers()), out);
        return success;
    }

    // The document is read and decoded before the stores are opened, so a rejected file leaves the
    // database untouched.
    std::string bytes, problem;
    if (!readFile(parsed->file, bytes, problem)) {
        err << "velmora-catalog: " << problem << "\n";
        return failure;
    }
    auto decoded = decodeDocument(parsed->kind, bytes);
    if (auto* error = std::get_if<DecodingError>(&decoded)) {
        err << "velmora-catalog: rejected " << parsed->file << ": " << error->description() << "\n";
        return failure;
    }
    if (!openStores(parsed->database, err)) return failure;
    const Records& records = std::get<Records>(decoded);
    std::size_t count = 0;
    // Item vectors come only from decodeItems, which is used only when the kind has a category, so
    // category is set in this branch.
    if (auto* items = std::get_if<std::vector<MainStruct>>(&records)) {
        itemStoreService(*parsed->kind.category).saveItems(*items);
        count = items->size();
    } else {
        const auto& servers = std::get<std::vector<ServerENT>>(records);
        ServerRealmManagerSharedImp::shared().saveServers(servers);
        count = servers.size();
    }
    // Reports both the document's record count and the store's total afterwards.
    out << "merged " << count << " " << parsed->kind.name << " records into " << parsed->database.string()
        << "; the store holds " << storedCount(parsed->kind) << "\n";
    return success;
}

}  // namespace

// Two usage lines, both starting with "velmora-catalog ", which main prints one per line.
const CatalogCommand& storeCommand() {
    static const CatalogCommand command{"store",
                                        "velmora-catalog store import KIND FILE [--db PATH]\n"
                                        "velmora-catalog store list KIND [--db PATH]",
                                        runStore};
    return command;
}

}  // namespace velmora::catalog
