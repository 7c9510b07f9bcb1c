/*
 * Loads one category's content document, or the servers document, through the Dropbox controller,
 * merges the records into the matching store and passes the whole store to onSuccess. loadCategory
 * is shared by the four categories: `outer` selects the member of the decoded document, `innerOf`
 * selects the record list inside that member, and the records go to the category's item store. A
 * document that arrives empty (nullopt) leads only to onFailure with failureError. Only a pointer
 * to the controller is kept, so a controller passed in must outlive the sender.
 */
#include "app/remote/ApiManagerSender.h"

#include "app/data/ItemStoreService.h"
#include "app/data/ServerRealmManagerSharedImp.h"

namespace velmora {

namespace {

// innerOf is a generic lambda so each category can name its own list field, such as mods, cars,
// tracks or maps, while the download and store steps stay the same.
template <class Document, class ItemList>
void loadCategory(DropBoxFileManagementController& controller, EnhancementDetailScreenTypeEnum category,
                  ItemList Document::*outer, std::function<void(std::vector<MainStruct>)> onSuccess,
                  ApiManagerSender::FailureHandler onFailure, auto innerOf) {
    controller.downloadContentDocument<Document>(
        contentDocumentPath(category), [category, outer, innerOf, onSuccess = std::move(onSuccess),
                                        onFailure = std::move(onFailure)](std::optional<Document> document) {
            if (!document) {
                onFailure(ApiManagerSender::failureError());
                return;
            }
            // For cars, `&CarsJSON::mods` yields the Cars value and innerOf returns its `cars`
            // vector.
            const auto& records = innerOf((*document).*outer);
            const ItemStoreService& store = itemStoreService(category);
            // The range constructor converts each record to MainStruct; onSuccess then gets
            // fetchAllItems after the save, so it sees the full store and not just this download.
            store.saveItems(std::vector<MainStruct>(records.begin(), records.end()));
            onSuccess(store.fetchAllItems());
        });
}

}  // namespace

ApiManagerSender::ApiManagerSender() : controller_(&DropBoxFileManagementController::shared()) {}

ApiManagerSender::ApiManagerSender(DropBoxFileManagementController& controller) : controller_(&controller) {}

void ApiManagerSender::fetchContent(EnhancementDetailScreenTypeEnum category,
                                    std::function<void(std::vector<MainStruct>)> onSuccess,
                                    FailureHandler onFailure) const {
    using E = EnhancementDetailScreenTypeEnum;
    switch (category) {
    case E::mops:
        return loadCategory(
            *controller_, category, &MopsJSON::mods, std::move(onSuccess), std::move(onFailure),
            [](const Mops& m) -> const auto& { return m.mods; });
    case E::cars:
        return loadCategory(
            *controller_, category, &CarsJSON::mods, std::move(onSuccess), std::move(onFailure),
            [](const Cars& c) -> const auto& { return c.cars; });
    case E::tracks:
        return loadCategory(
            *controller_, category, &TracksJSON::tracks, std::move(onSuccess), std::move(onFailure),
            [](const DEntityOFTracks& t) -> const auto& { return t.tracks; });
    case E::сartographic:
        return loadCategory(
            *controller_, category, &GeographicalInformationDiagramMainJson::maps, std::move(onSuccess),
            std::move(onFailure), [](const BufferGeoDiagrams& m) -> const auto& { return m.maps; });
    }
}

void ApiManagerSender::fetchServers(std::function<void(std::vector<ServerENT>)> onSuccess,
                                    FailureHandler onFailure) const {
    // Same flow as loadCategory, fixed to ServerJSON: the list is document->characters.servers and
    // the store is the shared server store.
    controller_->downloadContentDocument<ServerJSON>(
        std::string(serversContentDocumentPath),
        [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](std::optional<ServerJSON> document) {
            if (!document) {
                onFailure(failureError());
                return;
            }
            const ServerRealmManagerSharedImp& store = ServerRealmManagerSharedImp::shared();
            store.saveServers(document->characters.servers);
            onSuccess(store.fetchAllServers());
        });
}

}  // namespace velmora
