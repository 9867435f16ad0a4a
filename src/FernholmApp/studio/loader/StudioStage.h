#pragma once

#include <QWidget>

class QVBoxLayout;

namespace fernholm {

class StudioLoader;

// The Documents page until the studio's own page takes its place: a line saying the studio is
// opening, on the panel. Once the page has been drawn, the studio's libraries are read in on a
// worker thread, so the click that asked for the page is answered at once and the window never
// waits for the disk; then the studio's page is made and shown here.
//
// GUI thread only. The loader must outlive the page.
class StudioStage : public QWidget {
    Q_OBJECT
public:
    explicit StudioStage(StudioLoader& loader, QWidget* parent = nullptr);

    // The studio's page (or the notice that it could not be loaded), once it is shown.
    QWidget* page() const { return m_page; }

Q_SIGNALS:
    // The studio's page took the place of the opening line.
    void pageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage();

    StudioLoader& m_loader;
    QVBoxLayout* m_layout;
    QWidget* m_opening;
    QWidget* m_page = nullptr;
    bool m_asked = false;
};

} // namespace fernholm
