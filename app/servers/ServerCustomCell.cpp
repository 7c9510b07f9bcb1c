/*
 * Builds and drives one server card. The constructor creates the title label, the address capsule
 * with its read-only text view, and the copy button. It wires the button's touch-up-inside to the
 * tap handler and pins everything with constraints whose sizes switch between pad and phone
 * values. configure fills the texts, and copyAddressToClipboard later reads back whatever
 * configure put in the text view. prepareForReuse and layoutSubviews restore the copy icon and
 * refit the gradient, so a recycled card starts clean and the gradient follows the current bounds.
 */
#include "app/servers/ServerCustomCell.h"

#include "app/shell/AdvancedProfessionalFontSelectionProviderSystem.h"
#include "app/shell/AppColors.h"
#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/Pasteboard.h"

namespace velmora {

using namespace platform;

namespace {

bool isPad() { return Device::current().isPad(); }

// A direct lookup on tablet, a style on phone; a name the platform lacks keeps the default font.
std::optional<Font> cardFont(std::string_view tabletName, double tabletSize, FontStyle phoneStyle) {
    if (isPad()) return Font::named(tabletName, tabletSize);
    return AdvancedProfessionalFontSelectionProviderSystem::fontForStyle(phoneStyle);
}

}  // namespace

ServerCustomCell::ServerCustomCell(const Rect& frame) : CollectionViewCell(frame) {
    const bool pad = isPad();
    // The gradient is applied once at the construction frame, which may be the empty default, and
    // is refitted in layoutSubviews once real bounds exist.
    applyCardGradient(*this);
    setClipsToBounds(true);
    // The corner radius only cuts the gradient and subviews because clipsToBounds is set just
    // above.
    layer().setCornerRadius(24);

    titleOfServers_ = View::make<Label>();
    titleOfServers_->setTextAlignment(TextAlignment::left);
    titleOfServers_->setTextColor(primaryText());
    titleOfServers_->setFont(cardFont("TitilliumWeb-Regular", 32, FontStyle::regular16));
    titleOfServers_->setTranslatesAutoresizingMaskIntoConstraints(false);

    ipCapsileView_ = View::make<View>();
    ipCapsileView_->setBackgroundColor(appBackground().withAlphaComponent(0.64));
    ipCapsileView_->setClipsToBounds(true);
    ipCapsileView_->layer().setCornerRadius(20);
    ipCapsileView_->setTranslatesAutoresizingMaskIntoConstraints(false);

    ipText_ = View::make<TextView>();
    ipText_->setEditable(false);
    ipText_->setScrollEnabled(false);
    ipText_->setBackgroundColor(Color::clear());
    ipText_->setTextColor(primaryText());
    ipText_->setFont(cardFont("TitilliumWeb-SemiBold", 32, FontStyle::semiBold16));
    ipText_->setTranslatesAutoresizingMaskIntoConstraints(false);

    copyButton_ = Button::make(ButtonType::custom);
    copyButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    copyButton_->addTarget(this, &ServerCustomCell::handleCopyButtonTapEventAndExecuteAction,
                           ControlEvent::touchUpInside);
    // Sets the image now, so a fresh card shows the copy icon without waiting for prepareForReuse.
    showCopyIcon(CopyIcon::copy);

    View& content = *contentView();
    content.addSubview(titleOfServers_);
    content.addSubview(ipCapsileView_);
    ipCapsileView_->addSubview(ipText_);
    ipCapsileView_->addSubview(copyButton_);

    // On phone the title sits 16 points in from the leading, trailing and top edges, and the
    // capsule is 12 below it and 40 tall with a 24-point square button. On pad these become 32,
    // 24, 80 and 48. The 16-point insets of the text and button inside the capsule are the same on
    // both.
    const double inset = pad ? 32 : 16;
    const double button = pad ? 48 : 24;
    LayoutConstraint::activate({
        titleOfServers_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), inset),
        titleOfServers_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -inset),
        titleOfServers_->topAnchor().constraintEqualTo(content.topAnchor(), inset),

        ipCapsileView_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), inset),
        ipCapsileView_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -inset),
        ipCapsileView_->topAnchor().constraintEqualTo(titleOfServers_->bottomAnchor(), pad ? 24 : 12),
        ipCapsileView_->heightAnchor().constraintEqualToConstant(pad ? 80 : 40),

        ipText_->centerYAnchor().constraintEqualTo(ipCapsileView_->centerYAnchor()),
        ipText_->leadingAnchor().constraintEqualTo(ipCapsileView_->leadingAnchor(), 16),
        ipText_->trailingAnchor().constraintEqualTo(copyButton_->leadingAnchor(), -16),

        copyButton_->widthAnchor().constraintEqualToConstant(button),
        copyButton_->heightAnchor().constraintEqualToConstant(button),
        copyButton_->centerYAnchor().constraintEqualTo(ipCapsileView_->centerYAnchor()),
        copyButton_->trailingAnchor().constraintEqualTo(ipCapsileView_->trailingAnchor(), -16),
    });
}

void ServerCustomCell::configure(const std::string& title, const std::string& region, const std::string& ip) {
    // For example, title "Alpha" and region "EU" give "Alpha  from EU" when the localized word is
    // "from".
    titleOfServers_->setText(title + "  " + localizedString("from") + " " + region);
    ipText_->setText(ip);
}

void ServerCustomCell::handleCopyButtonTapEventAndExecuteAction() {
    if (copyButtonTappedAction) copyButtonTappedAction();
}

std::optional<Error> ServerCustomCell::copyAddressToClipboard() {
    const std::string& text = ipText_->text();
    // The check reads the text view's current text, so a card never configured, or configured with
    // an empty address, reports the error and leaves the pasteboard as it was.
    if (text.empty()) return Error{"", 1, {{Error::kLocalizedDescriptionKey, "IP address is empty"}}};
    Pasteboard::general().setString(text);
    log("Server IP " + text + " copied to clipboard");
    return std::nullopt;
}

void ServerCustomCell::showCopyIcon(CopyIcon icon) {
    const bool pad = isPad();
    // Picks one of four asset names: the success or copy image, each with an "-ipad" variant on
    // tablet.
    const char* name =
        icon == CopyIcon::success ? (pad ? "btn-success-ipad" : "btn-success") : (pad ? "btn-copy-ipad" : "btn-copy");
    copyButton_->setImage(Image::named(name), ControlState::normal);
}

void ServerCustomCell::prepareForReuse() {
    // The base reset runs first, then the icon, so a card recycled after a successful copy does
    // not carry the success icon to another server.
    CollectionViewCell::prepareForReuse();
    showCopyIcon(CopyIcon::copy);
}

void ServerCustomCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    // The refit comes after the base layout, so the gradient matches the bounds that pass just
    // computed.
    applyCardGradient(*this);
}

}  // namespace velmora
