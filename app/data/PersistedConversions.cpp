/*
 * Turns stored item and server objects into records, and records into objects. Item records come
 * back through one template, recordFrom, which both the copying and the moving overloads use. The
 * record-to-object direction for items delegates to makePersistedItemOf, whose class flag decides
 * whether a preview is kept.
 */
#include "app/data/PersistedConversions.h"

namespace velmora {

namespace {

template <class Record, class Persisted>
Record recordFrom(Persisted&& object) {
    Record record;
    // Each std::forward touches a different member, so in the rvalue form every string is moved
    // out once and no member is read after it has been moved.
    record.id = std::forward<Persisted>(object).id;
    record.image = std::forward<Persisted>(object).image;
    record.title = std::forward<Persisted>(object).title;
    record.description = std::forward<Persisted>(object).descriptionText;
    record.file = std::forward<Persisted>(object).file;
    record.isLastAdded = object.isLastAdded;
    // A stored object always has a favourite flag, so the record's optional is always set here,
    // including when the flag is false.
    record.isFavorite = object.isFavorite;
    record.imageData = std::forward<Persisted>(object).imageData;
    return record;
}

}  // namespace

RealmingMopss makePersistedItem(const Mopss& record) { return makePersistedItemOf<RealmingMopss>(record); }
RealmNewCar makePersistedItem(const NewCar& record) { return makePersistedItemOf<RealmNewCar>(record); }
RLMEnTYTrack makePersistedItem(const EnTYTrack& record) { return makePersistedItemOf<RLMEnTYTrack>(record); }
RlMapseEntity makePersistedItem(const GeographicalInformationDiagramEnt& record) {
    return makePersistedItemOf<RlMapseEntity>(record);
}

Mopss makeItemRecord(const RealmingMopss& object) { return recordFrom<Mopss>(object); }
NewCar makeItemRecord(const RealmNewCar& object) { return recordFrom<NewCar>(object); }
EnTYTrack makeItemRecord(const RLMEnTYTrack& object) { return recordFrom<EnTYTrack>(object); }
GeographicalInformationDiagramEnt makeItemRecord(const RlMapseEntity& object) {
    return recordFrom<GeographicalInformationDiagramEnt>(object);
}
Mopss makeItemRecord(RealmingMopss&& object) { return recordFrom<Mopss>(std::move(object)); }
NewCar makeItemRecord(RealmNewCar&& object) { return recordFrom<NewCar>(std::move(object)); }
EnTYTrack makeItemRecord(RLMEnTYTrack&& object) { return recordFrom<EnTYTrack>(std::move(object)); }
GeographicalInformationDiagramEnt makeItemRecord(RlMapseEntity&& object) {
    return recordFrom<GeographicalInformationDiagramEnt>(std::move(object));
}

RealmedServerENT makePersistedServer(const ServerENT& record) {
    return RealmedServerENT{record.id, record.title, record.region, record.ip};
}

// Takes the object by value so a caller can pass a temporary, and its four strings are moved
// rather than copied.
ServerENT makeServerRecord(RealmedServerENT object) {
    return ServerENT{std::move(object.id), std::move(object.title), std::move(object.region), std::move(object.ip)};
}

}  // namespace velmora
