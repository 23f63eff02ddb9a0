#include "plugin/display/status_label.h"

namespace zelvaro {

StatusLabel::StatusLabel(scene::SceneObject& layer, const std::shared_ptr<scene::BitmapFont>& font)
    : text_(AddHudText(layer, "status label", {}, font, 2, 280)) {
    text_->SetModulateColor(kLabelColor);
}

bool StatusLabel::Reads(std::string_view text) const {
    return text_->Text() == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void StatusLabel::SetText(std::string_view text) {
    text_->SetText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void StatusLabel::Show(std::string_view text) {
    SetText(text);
    text_->SetVisible(true);
    // A hide still due from the last text must not take this one away; who wants it
    // gone asks with HideLater.
    hideTimer_.Stop();
}

void StatusLabel::HideLater() {
    hideTimer_.Start();
}

void StatusLabel::Tick() {
    if (hideTimer_.Expire()) {
        Hide();
    }
}

void StatusLabel::PlaceAbove(int windowHeight) {
    text_->SetY(static_cast<float>(windowHeight - 55));
}

}  // namespace zelvaro
