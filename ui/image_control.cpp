#include "image_control.h"

#include <QMouseEvent>
#include <QPainter>

ImageControl::ImageControl(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageControl::setBitmap(const zevok::Bitmap *bitmap)
{
    bmp = bitmap;
    if (bmp)
        image = QImage(reinterpret_cast<const uchar *>(bmp->data()), bmp->width(), bmp->height(),
            bmp->width() * 4, QImage::Format_RGB32);
    else
        image = QImage();
    update();
}

void ImageControl::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = event->rect();
    p.fillRect(r, palette().window());
    if (!image.isNull())
        p.drawImage(r.topLeft(), image, r);
}

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    emit mousePressed(event->button(), pt.x(), pt.y());
}

void ImageControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    emit mouseMoved(pt.x(), pt.y());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    emit mouseReleased(event->button(), pt.x(), pt.y());
}
