/*
 * Gives each data test its own temporary folder: before the test it points VELMORA_DATA_DIR and
 * the content database at default.db inside that folder, and afterwards it moves the database to
 * after-test.db in the same folder. The item helper builds a record whose picture, archive and
 * description all derive from its id.
 */
#pragma once
// A fresh content database file in a temporary folder for each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/data/ContentDatabase.h"
#include "app/data/MainStruct.h"
#include "tests/support/TemporaryFolder.h"

namespace velmora::testing_support {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELMORA_DATA_DIR", folder_.path().c_str(), 1);
        ContentDatabase::useFile(databaseFile());
    }
    // Switching files ends the test's use of default.db before folder_ is destroyed along with the
    // fixture, and the next test's SetUp points at its own folder.
    void TearDown() override { ContentDatabase::useFile(folder_.path() / "after-test.db"); }
    std::filesystem::path databaseFile() const { return folder_.path() / "default.db"; }

    // Each fixture instance makes a fresh folder, so no two tests share a database file.
    testsupport::TemporaryFolder folder_{"data-test"};
};

// The flag defaults to nullopt, not false, so tests can tell an absent flag from an explicit one;
// for example, item("a") gives "a.png", "a.zip" and "About a" with no preview bytes.
inline MainStruct item(std::string id, std::string title = "Title", std::optional<bool> favorite = std::nullopt,
                       std::optional<std::string> imageData = std::nullopt) {
    MainStruct record;
    record.id = id;
    record.image = id + ".png";
    record.title = std::move(title);
    record.description = "About " + id;
    record.file = id + ".zip";
    record.isLastAdded = false;
    record.isFavorite = favorite;
    if (imageData) record.imageData = platform::Data::fromString(*imageData);
    return record;
}

}  // namespace velmora::testing_support
