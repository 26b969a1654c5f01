// A shown main window for a test: boxes go to a log in the test's folder instead of the screen,
// and the preferences that would play, size or move the window on their own are off.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "settings/text_store.h"
#include "support/message_boxes.h"
#include "viewer/main_window.h"
#include "viewer/preferences_access.h"

class TWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(dir_.filePath(QStringLiteral("boxes.log")));
        SetDesignPreference(TPreference::AutoPlay, false);
        SetDesignPreference(TPreference::SizeToImage, false);
        SetDesignPreference(TPreference::AutoCenter, false);
        window_ = std::make_unique<TformPelo>(texts_);
        BeforeShow();
        window_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window_.reset();
        SetDesignPreference(TPreference::AutoPlay, true);
        SetDesignPreference(TPreference::AutoCenter, true);
        MsgLog().SetUnattended(false);
    }
    // What a test needs of the window before it is first shown.
    virtual void BeforeShow() {}

    // Writes Bytes to the file Name in the test's folder and returns its path.
    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    QTemporaryDir dir_;
    TTextStore texts_;
    std::unique_ptr<TformPelo> window_;
};
