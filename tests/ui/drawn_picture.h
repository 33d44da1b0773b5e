#pragma once
// Whether a skinned button is drawn as one of its pictures: a grab of its place in its window, as the
// screen shows it, compared with the picture wherever the picture is opaque (its rounded corners show what
// lies beneath).
#include <QImage>
#include <QWidget>

#include "ui/picture_stack.h"

inline bool DrawnAs(QWidget* widget, const TImage* picture) {
    QWidget* window = widget->window();
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage drawn = window->grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = picture->Pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    if (drawn.width() < wanted.width() || drawn.height() < wanted.height()) return false;
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x)
            if (qAlpha(wanted.pixel(x, y)) == 255 && drawn.pixel(x, y) != wanted.pixel(x, y)) return false;
    return true;
}
