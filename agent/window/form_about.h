#pragma once
// TFormAbout: the agent's about box, shown modally from Help > "About..".

#include <QDialog>

#include "agent/core/lrclib/lrclib_client.h"

class QLabel;
class QPushButton;

namespace zelvaro {

// Where the about box's links lead.
inline constexpr const char* kHomePageUrl = kProjectAddress;
inline constexpr const char* kForumUrl = "https://zelvaro.example/forum/";
inline constexpr const char* kSupportAddress = "support@zelvaro.example";
// The mail the "Email:" label opens: to the support address, recipient name "Zelvaro".
inline constexpr const char* kSupportMailUrl = "mailto:Zelvaro%20%3Csupport@zelvaro.example%3E";

class TFormAbout final : public QDialog {
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TFormAbout)

    [[nodiscard]] QLabel* VersionLabel() const { return version_; }
    [[nodiscard]] QLabel* HomePageLink() const { return homePage_; }
    [[nodiscard]] QLabel* ForumLink() const { return forum_; }
    [[nodiscard]] QLabel* EmailLink() const { return email_; }
    [[nodiscard]] QPushButton* OkButton() const { return ok_; }

private:
    QLabel* version_;
    QLabel* homePage_;
    QLabel* forum_;
    QLabel* email_;
    QPushButton* ok_;
};

}  // namespace zelvaro
