// A window for the decoding tests, built in a scratch directory whose
// config.txt holds the given settings lines (no input channel by default).
#pragma once

#include "app/settings.h"
#include "app/vardel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct DecodeWindow
{
    QString previous_dir = QDir::currentPath();
    QTemporaryDir dir;
    std::unique_ptr<vardel> window;

    explicit DecodeWindow(const QByteArray &settings = "data_input = none\n")
    {
        reset_settings();
        QDir::setCurrent(dir.path());
        QFile config(dir.filePath(QStringLiteral("config.txt")));
        if (config.open(QIODevice::WriteOnly))
            config.write("[Configuration for Vardel]\n" + settings + "[End]\n");
        config.close();
        window = std::make_unique<vardel>(QStringList());
    }
    ~DecodeWindow()
    {
        window.reset();
        QDir::setCurrent(previous_dir);
    }
    vardel &operator*() { return *window; }
    vardel *operator->() { return window.get(); }
};
