/*
 * Runs the buffer tools against a fixture whose fields stand in for the chip: each callback of the
 * host from Host reads geometry, chipBytes, processBlocks and validBlocks when it is called, so a
 * test can change them between calls. Check-sum texts collect in sums, and progress calls land in
 * RecordingProgress. SetUp makes the temp folder and points the temp-folder setting at it, and
 * TearDown clears that setting and the modal runner. The static helpers drive Qt widgets with sent
 * events, and ExpectDrawnWhole checks a window's layout.
 */
#pragma once
// The buffer tools' dialogs over a small chip image in a fresh temp folder: the host they read, the
// check-sum box and the progress window recorded, an operator who types, clicks and closes.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "ui/buffer_tool_host.h"
#include "ui/modal.h"

class RecordingProgress : public Progress {
public:
    // A caption is recorded only when Show follows it, so a caption that is set and then replaced
    // before Show never appears here.
    std::vector<std::string> captions;  // at each Show
    uint64_t max = 0, position = 0;
    int shown = 0, closed = 0;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void SetMax(uint64_t m) override { max = m; }
    void SetPosition(uint64_t p) override { position = p; }
    void Step() override { ++position; }
    // Finish jumps straight to max rather than stepping, so position equals max afterwards
    // whatever it was before.
    void Finish() override { position = max; }
    void Show() override {
        ++shown;
        captions.push_back(caption_);
    }
    void Close() override { ++closed; }

private:
    std::string caption_;
};

class BufferToolTest : public ::testing::Test {
protected:
    // 512 bytes × 32 pages = 16384, matching the geometry made below.
    static constexpr uint64_t kBlockBytes = 16384;  // 512-byte pages, 32 per block, no spare

    void SetUp() override {
        std::filesystem::create_directories(Temp());
        SetTempFolder(Temp());
    }
    void TearDown() override {
        SetTempFolder({});
        SetModalRunner({});
    }

    // QTemporaryDir removes its folder when the fixture is destroyed, so every test starts on an
    // empty one.
    std::filesystem::path Dir() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path Temp() const { return Dir() / "temp"; }
    std::filesystem::path Settings() const { return Dir() / "History_1.ini"; }
    std::string Setting(const char* section, const char* key) const {
        return ReadProfileString(Settings(), section, key, "<none>");
    }

    // The lambdas capture this, so the host must not outlive the fixture.
    BufferToolHost Host() {
        BufferToolHost host;
        host.Geometry = [this] { return geometry; };
        host.ChipBytes = [this] { return chipBytes; };
        host.ProcessBlocks = [this] { return processBlocks; };
        host.ValidBlocks = [this] { return validBlocks; };
        host.Policy = [] { return SparePolicy{5, 6, 0xFF}; };
        host.ShowSum = [this](const std::string& text) { sums.push_back(text); };
        host.settingsIni = Settings();
        host.ProgressView = [this]() -> Progress& { return progress; };
        return host;
    }
    ChunkSeries Image() const { return ChunkSeries(Temp(), kImagePrefix, geometry.Layout()); }
    std::vector<uint8_t> ImageBytes(uint64_t at, std::size_t n) const {
        std::vector<uint8_t> bytes(n);
        // On a failed read the test is marked failed, but the vector is still returned,
        // zero-filled.
        EXPECT_TRUE(Image().Read(at, bytes));
        return bytes;
    }

    // The operator enters an edit, types, and leaves it.
    static void Type(QLineEdit* edit, const QString& text) {
        // The edit gets FocusIn first and FocusOut after the last character, so anything it does
        // on leaving runs once, on the whole text.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(edit, &in);
        for (QChar c : text) {
            // The key code is 0; only the text carries the character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
    }
    static void Retype(QLineEdit* edit, const QString& text) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(edit, &in);
        // Clearing inside its own focus pair lets the edit see itself left empty before the new
        // text is typed.
        edit->clear();
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
        Type(edit, text);
    }

    // The ways out of a dialog that are not its OK.
    enum class WayOut { Cancel, Escape, CloseBox };
    static void Leave(QDialog& dialog, QAbstractButton* cancel, WayOut way) {
        switch (way) {
        case WayOut::Cancel: cancel->click(); break;
        case WayOut::Escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
            break;
        }
        case WayOut::CloseBox: dialog.close(); break;
        }
    }
    // Runs `act` on the dialog while Execute shows it.
    static void WhileShown(std::function<void(QDialog&)> act) {
        // Showing the dialog and processing events lays it out before act runs. If act does not
        // end the dialog, the result it had before is returned.
        SetModalRunner([act](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            act(dialog);
            return dialog.result();
        });
    }

    // What is drawn: the window grabs at its size, and every caption and button shows its whole text
    // inside its parent.
    static void ExpectDrawnWhole(QWidget& window, QSize size) {
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.size(), size);
        const QImage picture = window.grab().toImage();
        // The grab is in device pixels: a 400×300 window at ratio 2 grabs as 800×600.
        EXPECT_EQ(picture.size(), size * picture.devicePixelRatio());
        std::vector<QWidget*> texts;
        for (QLabel* label : window.findChildren<QLabel*>()) texts.push_back(label);
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts.push_back(button);
        for (QWidget* w : texts) {
            if (!w->isVisibleTo(&window)) continue;
            const QString text = qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text()
                                                           : static_cast<QAbstractButton*>(w)->text();
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "outside its parent";
            // A push button's hint has a floor of its own; what matters is the text with a margin.
            const int needed = qobject_cast<QPushButton*>(w) ? w->fontMetrics().horizontalAdvance(text) + 12
                                                              : w->sizeHint().width();
            const bool wraps = qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap();
            // Wrapping labels are skipped because they flow their text onto more lines instead of
            // cutting it.
            if (!wraps) {
                EXPECT_LE(needed, w->width()) << "text cut";
            }
        }
        // No caption or button covers another.
        for (QWidget* a : texts) {
            for (QWidget* b : texts) {
                // a < b compares the pointers, so each pair is checked once. Only visible siblings
                // are compared, because geometries are relative to the parent.
                if (a < b && a->parentWidget() == b->parentWidget() && a->isVisibleTo(&window) && b->isVisibleTo(&window)) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " covers " << b->objectName().toStdString();
                }
            }
        }
        window.hide();
    }

    QTemporaryDir dir_;
    ScopedMessages messages;
    RecordingProgress progress;
    std::vector<std::string> sums;
    ChipGeometry geometry = MakeGeometry(512, 32, 1, false);
    // 64 blocks of 16384 bytes make 1,048,576 bytes.
    uint64_t chipBytes = 64 * kBlockBytes;
    // These are kept as strings, in the form the edits show them.
    std::string processBlocks = "4", validBlocks = "8";
};
