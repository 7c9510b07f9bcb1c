#pragma once
// One card of the server list: the server's title and region on the first line, below it a
// capsule with the address and a copy button. The button calls copyButtonTappedAction, which
// the server list sets for each card it hands out; the list then has the card copy its address
// (copyAddressToClipboard) and shows the outcome on the button (copy or success icon). A card
// handed out again shows the copy icon.
//
// Sizes and fonts follow the device idiom (tablet: pad; phone: every other idiom). The card
// gets the shared card gradient, refitted to its bounds after each layout pass. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TextView.h"

namespace velmora {

class ServerCustomCell : public platform::CollectionViewCell {
public:
    static std::string reuseIdentifier() { return "ServerCustomCell"; }

    explicit ServerCustomCell(const platform::Rect& frame = {});

    std::function<void()> copyButtonTappedAction;

    platform::Label& titleOfServers() const { return *titleOfServers_; }
    platform::TextView& ipText() const { return *ipText_; }
    platform::Button& copyButton() const { return *copyButton_; }
    platform::View& ipCapsileView() const { return *ipCapsileView_; }

    // Title line: title, two spaces, the localized "from", a space, region; the address below.
    void configure(const std::string& title, const std::string& region, const std::string& ip);
    // The copy button's touch-up-inside action: calls copyButtonTappedAction when it is set.
    void handleCopyButtonTapEventAndExecuteAction();
    // Puts the shown address on the general pasteboard and logs "Server IP <ip> copied to
    // clipboard". An empty address puts nothing there and gives back the error (empty domain,
    // code 1, "IP address is empty"); nothing on success.
    [[nodiscard]] std::optional<platform::Error> copyAddressToClipboard();

    // The copy button's two looks.
    enum class CopyIcon { copy, success };
    void showCopyIcon(CopyIcon icon);

    // Back to the copy icon.
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleOfServers_;
    std::shared_ptr<platform::TextView> ipText_;
    std::shared_ptr<platform::Button> copyButton_;
    std::shared_ptr<platform::View> ipCapsileView_;
};

}  // namespace velmora
