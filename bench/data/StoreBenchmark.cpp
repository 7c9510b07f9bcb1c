// The mods store against the same work done through the raw sqlite3 C API (prepared statements,
// one transaction per operation, the same table and connection settings).
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "app/data/ContentDatabase.h"
#include "app/data/MopsRealmManager.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "BenchSupport.h"
#include "platform/foundation/Paths.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Rounds per comparison in bestOfAlternating: each round times each side once and the best round
// counts; listing runs kRuns * 4 = 20 rounds, favorites a fixed 3.
constexpr int kRuns = 5;
// Number of setFavorite calls timed together as one round.
constexpr int kFavoriteCalls = 1000;

// The raw peer's own table: _order as INTEGER PRIMARY KEY keeps rows in insertion order for ORDER
// BY _order, and the UNIQUE id gives saveItems and setFavorite an index for their lookups by id.
const char* kCreate =
    "CREATE TABLE \"RealmingMopss\" (\"_order\" INTEGER PRIMARY KEY, \"id\" TEXT NOT NULL UNIQUE, \"image\" TEXT NOT "
    "NULL DEFAULT '', \"title\" TEXT NOT NULL DEFAULT '', \"descriptionText\" TEXT NOT NULL DEFAULT '', \"file\" TEXT "
    "NOT NULL DEFAULT '', \"isFavorite\" INTEGER NOT NULL DEFAULT 0, \"isLastAdded\" INTEGER NOT NULL DEFAULT 0, "
    "\"imageData\" BLOB)";

// The hand-written peer: one connection, statements prepared once.
class RawStore {
public:
    // Opens the file, turns on WAL with synchronous FULL and creates the table before preparing
    // each statement once; a statement that fails to prepare aborts the run.
    explicit RawStore(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
        // Each saveItems and setFavorite call opens with this, so one call is one write
        // transaction that takes the write lock at its start.
        prepare(&begin_, "BEGIN IMMEDIATE");
        prepare(&commit_, "COMMIT");
        // Only answers whether a row with this id exists; saveItems uses it to choose between
        // update_ and insert_.
        prepare(&exists_, "SELECT 1 FROM RealmingMopss WHERE id = ?1");
        prepare(
            &insert_,
            "INSERT INTO RealmingMopss (id, image, title, descriptionText, file, isFavorite, isLastAdded, imageData) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        // isFavorite is left out, so saving an item again keeps a favorite set earlier; only
        // insert_ writes it, from the item or false.
        prepare(&update_,
                "UPDATE RealmingMopss SET image = ?1, title = ?2, descriptionText = ?3, file = ?4, isLastAdded = ?5, "
                "imageData = ?6 WHERE id = ?7");
        prepare(&all_,
                "SELECT _order, id, image, title, descriptionText, file, isFavorite, isLastAdded, imageData FROM "
                "RealmingMopss ORDER BY _order");
        // setFavorite only checks that a row comes back; the columns read are not used.
        prepare(&first_,
                "SELECT _order, id, image, title, descriptionText, file, isFavorite, isLastAdded, imageData FROM "
                "RealmingMopss WHERE id = ?1 ORDER BY _order LIMIT 1");
        prepare(&favorite_, "UPDATE RealmingMopss SET isFavorite = ?1 WHERE id = ?2");
    }
    // Statements are finalized before the connection closes; sqlite3_close does not close a
    // connection that still has statements, and finalizing a null statement does nothing.
    ~RawStore() {
        for (sqlite3_stmt* s : {begin_, commit_, exists_, insert_, update_, all_, first_, favorite_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    // Upsert in one transaction: one id lookup per item, then an update of the known row or an
    // insert; on an empty file all 10,000 items take the insert branch, on the second save all
    // 10,000 take the update branch.
    void saveItems(const std::vector<MainStruct>& items) {
        step(begin_);
        for (const MainStruct& item : items) {
            text(exists_, 1, item.id);
            bool known = sqlite3_step(exists_) == SQLITE_ROW;
            // Reset right after reading, so the next item can bind its own id.
            sqlite3_reset(exists_);
            if (known) {
                text(update_, 1, item.image);
                text(update_, 2, item.title);
                text(update_, 3, item.description);
                text(update_, 4, item.file);
                sqlite3_bind_int(update_, 5, item.isLastAdded);
                blob(update_, 6, item.imageData);
                text(update_, 7, item.id);
                step(update_);
            } else {
                text(insert_, 1, item.id);
                text(insert_, 2, item.image);
                text(insert_, 3, item.title);
                text(insert_, 4, item.description);
                text(insert_, 5, item.file);
                sqlite3_bind_int(insert_, 6, item.isFavorite.value_or(false));
                sqlite3_bind_int(insert_, 7, item.isLastAdded);
                blob(insert_, 8, item.imageData);
                step(insert_);
            }
        }
        step(commit_);
    }

    // Walks every row in _order, copying texts into new strings and a non-NULL blob into a Data;
    // the loop ends on anything but SQLITE_ROW, and the reset makes the next call start from the
    // first row again.
    std::vector<MainStruct> fetchAllItems() {
        std::vector<MainStruct> items;
        while (sqlite3_step(all_) == SQLITE_ROW) {
            MainStruct item;
            item.id = column(all_, 1);
            item.image = column(all_, 2);
            item.title = column(all_, 3);
            item.description = column(all_, 4);
            item.file = column(all_, 5);
            item.isFavorite = sqlite3_column_int(all_, 6) != 0;
            item.isLastAdded = sqlite3_column_int(all_, 7) != 0;
            if (sqlite3_column_type(all_, 8) != SQLITE_NULL) {
                auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(all_, 8));
                item.imageData = platform::Data(platform::Bytes(bytes, bytes + sqlite3_column_bytes(all_, 8)));
            }
            items.push_back(std::move(item));
        }
        sqlite3_reset(all_);
        return items;
    }

    // One transaction per call: isFavorite is written only when the id is found, so an unknown id
    // still costs a BEGIN and COMMIT.
    void setFavorite(const std::string& id, bool isFavorite) {
        step(begin_);
        text(first_, 1, id);
        bool found = sqlite3_step(first_) == SQLITE_ROW;
        sqlite3_reset(first_);
        if (found) {
            sqlite3_bind_int(favorite_, 1, isFavorite);
            text(favorite_, 2, id);
            step(favorite_);
        }
        step(commit_);
    }

private:
    void prepare(sqlite3_stmt** statement, const char* sql) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) std::abort();
    }
    // SQLITE_STATIC tells SQLite not to copy the bytes, so the string must stay alive and
    // unchanged until the statement is stepped or rebound.
    static void text(sqlite3_stmt* s, int i, const std::string& value) {
        sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    static void blob(sqlite3_stmt* s, int i, const std::optional<platform::Data>& value) {
        if (value)
            sqlite3_bind_blob(s, i, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, i);
    }
    // Every text column read here is NOT NULL in kCreate, so sqlite3_column_text returns text; the
    // byte count is taken after it, for that text form.
    static std::string column(sqlite3_stmt* s, int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    }
    // For statements that return no rows: any result but SQLITE_DONE, such as a constraint
    // failure, aborts; the reset readies the statement for its next use.
    void step(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    }

    // Connection and statements are owned here and released only in the destructor.
    sqlite3* db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr, *commit_ = nullptr, *exists_ = nullptr, *insert_ = nullptr, *update_ = nullptr,
                 *all_ = nullptr, *first_ = nullptr, *favorite_ = nullptr;
};

}  // namespace

int main() {
    // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the string's writable
    // buffer.
    std::string pattern = (platform::temporaryDirectory() / "velmora-bench-store-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    std::printf("databases in %s (WAL, synchronous FULL)\n", folder.c_str());
    // Built once, outside any timing; both sides save this same vector.
    const std::vector<MainStruct> items = bench::modsRecords(bench::kItems);
    const MainMPRealmService& store = MainMPRealmService::shared();
    int fileNumber = 0;
    // Each call gives a new numbered file (run-1.db, run-2.db, ...), so each first-save round
    // starts on an empty database.
    auto freshFile = [&] { return folder / ("run-" + std::to_string(++fileNumber) + ".db"); };
    std::vector<std::string> favoriteIds;
    // Ids step by 7919 modulo 10,000; 7919 shares no factor with 10,000, so the 1,000 ids are
    // distinct, e.g. call 2 is item-05838.
    for (int i = 0; i < kFavoriteCalls; ++i) favoriteIds.push_back(bench::itemName((i * 7919) % bench::kItems));

    // Ours: every operation through the shared store, each with its own handle. The raw peer works
    // on files of its own; the two take turns.
    std::unique_ptr<RawStore> raw;
    // The prepare steps give both sides a new empty file before every round, so each timed save
    // inserts all 10,000 items.
    auto merge = bench::bestOfAlternating(
        kRuns, [&] { store.saveItems(items); }, [&] { raw->saveItems(items); },
        [&] {
            ContentDatabase::useFile(freshFile());
            // The file is opened here so that the cost of opening it stays out of the timed save.
            ServerRealmManagerSharedImp::shared().fetchAllServers();  // opens the file outside the timing
        },
        [&] {
            // The old connection closes before the new one opens.
            raw.reset();
            raw = std::make_unique<RawStore>(freshFile());
        });
    // No prepare steps: both sides keep the files from the last round above, so every item already
    // exists and is updated.
    auto remerge = bench::bestOfAlternating(
        kRuns, [&] { store.saveItems(items); }, [&] { raw->saveItems(items); });
    std::size_t listed = 0, rawListed = 0;
    auto list = bench::bestOfAlternating(
        kRuns * 4, [&] { listed = store.fetchAllItems().size(); }, [&] { rawListed = raw->fetchAllItems().size(); });
    // flag flips only after the raw side's round, so both sides write the same value in each
    // round: true, then false, then true.
    bool flag = true;
    auto favorite = bench::bestOfAlternating(
        3,
        [&] {
            for (const std::string& id : favoriteIds) store.setFavorite(id, flag);
        },
        [&] {
            for (const std::string& id : favoriteIds) raw->setFavorite(id, flag);
            flag = !flag;
        });
    raw.reset();
    // Exit code 2 marks a wrong row count, apart from 1 for a ratio over its limit.
    if (listed != items.size() || rawListed != items.size()) return 2;

    // &= evaluates every report, so all four lines print even after one is over its limit.
    bool ok = true;
    ok &= bench::report("saveItems, 10,000 new items", merge.ours, "raw sqlite3", merge.theirs, 2.0);
    ok &= bench::report("saveItems, the same 10,000 again", remerge.ours, "raw sqlite3", remerge.theirs, 2.0);
    ok &= bench::report("fetchAllItems, 10,000 items", list.ours, "raw sqlite3", list.theirs, 2.0);
    ok &= bench::report("setFavorite, 1,000 calls", favorite.ours, "raw sqlite3", favorite.theirs, 2.0);

    // The shared store is moved to another file in the folder before the folder is removed; that
    // file goes with it.
    ContentDatabase::useFile(folder / "closed.db");
    std::error_code ec;
    // The error_code form reports a failed removal in ec instead of throwing, and ec is not read.
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
