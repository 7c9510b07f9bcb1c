#pragma once
// Conversions between item records and persisted objects.
//
// makePersistedItem: a new, not yet added object from a record; `isFavorite` false when the
// record's is absent; `imageData` taken for mods and cars, left absent for tracks and maps.
// makeItemRecord: the record from a stored object; `isFavorite` always present, `imageData`
// copied, present or absent. The rvalue forms move the strings instead of copying them.
#include "app/data/MainStruct.h"
#include "app/data/PersistedClasses.h"
#include "app/data/ServerENT.h"

namespace velmora {

RealmingMopss makePersistedItem(const Mopss& record);
RealmNewCar makePersistedItem(const NewCar& record);
RLMEnTYTrack makePersistedItem(const EnTYTrack& record);
RlMapseEntity makePersistedItem(const GeographicalInformationDiagramEnt& record);

Mopss makeItemRecord(const RealmingMopss& object);
NewCar makeItemRecord(const RealmNewCar& object);
EnTYTrack makeItemRecord(const RLMEnTYTrack& object);
GeographicalInformationDiagramEnt makeItemRecord(const RlMapseEntity& object);
Mopss makeItemRecord(RealmingMopss&& object);
NewCar makeItemRecord(RealmNewCar&& object);
EnTYTrack makeItemRecord(RLMEnTYTrack&& object);
GeographicalInformationDiagramEnt makeItemRecord(RlMapseEntity&& object);

// The item class P's makePersistedItem for a record held as MainStruct (the stores' lists).
template <class P>
P makePersistedItemOf(const MainStruct& record) {
    P object;
    object.id = record.id;
    object.image = record.image;
    object.title = record.title;
    object.descriptionText = record.description;
    object.file = record.file;
    object.isLastAdded = record.isLastAdded;
    object.isFavorite = record.isFavorite.value_or(false);
    if constexpr (P::takesRecordImageData) object.imageData = record.imageData;
    return object;
}

// The server store copies all four fields in each direction.
RealmedServerENT makePersistedServer(const ServerENT& record);
ServerENT makeServerRecord(RealmedServerENT object);

}  // namespace velmora
