#pragma once
// Tests that lay out screens of their own for the headless platform (a JSON list of screens given as its
// configuration file), and find each screen again by the name they gave it.
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>

#include <fstream>

// Points the headless platform at `screens`, written into `folder`; another platform brings its own
// screens, and a test that needs these says that they are missing. Called before the application is made.
inline void UseVirtualScreens(const QTemporaryDir& folder, const char* screens) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("offscreen")) return;
    const QString config = folder.filePath("screens.json");
    std::ofstream(config.toStdString()) << screens;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

inline QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}
