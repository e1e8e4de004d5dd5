#include "ui/CollageView.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

namespace vantor::ui {

CollageView::CollageView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
}

void CollageView::setImage(const QImage& image)
{
    image_ = image;
    resize();
    emit imageChanged();
    update();
}

void CollageView::setScaleFactor(double scale)
{
    if (scale <= 0 || scale == scale_) return;
    scale_ = scale;
    resize();
    emit scaleFactorChanged();
    update();
}

void CollageView::resize()
{
    setImplicitSize(image_.width() * scale_, image_.height() * scale_);
}

void CollageView::draw(QPainter& painter, const QRectF& target) const
{
    if (image_.isNull()) return;
    // Whole device pixels per collage pixel draw sharp; anything else is smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::fmod(scale_, 1.0) != 0.0);
    painter.drawImage(target, image_);
}

void CollageView::paint(QPainter* painter)
{
    draw(*painter, QRectF(0, 0, width(), height()));
}

QImage CollageView::render() const
{
    if (image_.isNull() || width() <= 0 || height() <= 0) return {};
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage out(QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))),
               QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    draw(painter, QRectF(0, 0, out.width(), out.height()));
    painter.end();
    return out;
}

}  // namespace vantor::ui
