// Records, categories and the conversions to and from persisted objects.
#include <gtest/gtest.h>

#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/PersistedConversions.h"

namespace velmora {
namespace {

using Category = EnhancementDetailScreenTypeEnum;

// Category ordinals 0 to 3 map, in order, to the folders and to `allCategories`. The static_assert
// pins the last category at 3, so a loop over four ordinals covers every category. `categoryNamed`
// is case-sensitive and returns nothing for "Tracks".
TEST(Categories, OrdinalsFoldersAndPaths) {
    static_assert(static_cast<int>(Category::сartographic) == 3);
    const char* folders[] = {"/mods", "/cars", "/tracks", "/maps"};
    for (int ordinal = 0; ordinal < 4; ++ordinal) {
        EXPECT_EQ(folder(static_cast<Category>(ordinal)), folders[ordinal]);
        EXPECT_EQ(allCategories[ordinal], static_cast<Category>(ordinal));
    }
    EXPECT_EQ(contentDocumentPath(Category::сartographic), "/maps/content.json");
    EXPECT_EQ(itemFilePath(Category::cars, "x.zip"), "/cars/x.zip");
    EXPECT_EQ(categoryNamed("tracks"), Category::tracks);
    EXPECT_FALSE(categoryNamed("Tracks"));
}

// Changing the flag and the image data of a copy leaves the original's flag absent and its bytes
// unchanged.
TEST(Records, CopiesAreIndependent) {
    Mopss original;
    original.id = "a";
    original.imageData = platform::Data::fromString("bytes");
    Mopss copy = original;
    copy.isFavorite = true;
    copy.imageData = platform::Data::fromString("other");
    EXPECT_FALSE(original.isFavorite);
    EXPECT_EQ(original.imageData->view(), "bytes");
}

// Fills every required field and the image data, and leaves `isFavorite` absent.
MainStruct sample() {
    MainStruct record;
    record.id = "id";
    record.image = "id.png";
    record.title = "Title";
    record.description = "Text";
    record.file = "id.zip";
    record.isLastAdded = true;
    record.imageData = platform::Data::fromString("png");
    return record;
}

// Persisted mods and cars keep the image data, while tracks and maps drop it. The description is
// stored as `descriptionText`, and an absent favourite flag becomes false.
TEST(Conversions, ModsAndCarsTakeImageDataTracksAndMapsDoNot) {
    RealmingMopss mod = makePersistedItem(Mopss(sample()));
    RealmNewCar car = makePersistedItem(NewCar(sample()));
    RLMEnTYTrack track = makePersistedItem(EnTYTrack(sample()));
    RlMapseEntity map = makePersistedItem(GeographicalInformationDiagramEnt(sample()));
    ASSERT_TRUE(mod.imageData);
    EXPECT_EQ(mod.imageData->view(), "png");
    EXPECT_TRUE(car.imageData);
    EXPECT_FALSE(track.imageData);
    EXPECT_FALSE(map.imageData);
    EXPECT_EQ(mod.descriptionText, "Text");
    EXPECT_FALSE(mod.isFavorite);  // absent flag becomes false
    EXPECT_TRUE(track.isLastAdded);
}

// Converting back gives a present false flag where the record had none, and a track comes back
// without image data. A mod whose object was marked favourite converts back equal to the sample
// with the flag set to true, compared as the common MainStruct part.
TEST(Conversions, RecordFromObjectHasAPresentFlag) {
    RLMEnTYTrack track = makePersistedItem(EnTYTrack(sample()));
    EnTYTrack back = makeItemRecord(track);
    EXPECT_EQ(back.isFavorite, std::optional<bool>(false));
    EXPECT_FALSE(back.imageData);
    EXPECT_EQ(back.description, "Text");

    RealmingMopss mod = makePersistedItem(Mopss(sample()));
    mod.isFavorite = true;
    Mopss modBack = makeItemRecord(std::move(mod));
    MainStruct expected = sample();
    expected.isFavorite = true;
    EXPECT_EQ(static_cast<const MainStruct&>(modBack), expected);
}

}  // namespace
}  // namespace velmora
