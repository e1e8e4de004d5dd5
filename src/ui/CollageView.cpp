/*
 * Draws one picture at its pixel size times a scale, through a scene graph node on screen and
 * through QPainter in render(). Setters store the new state, update the implicit size and ask for
 * a repaint. The texture is rebuilt only when the picture changed, so a new scale costs no upload.
 */
#include "ui/CollageView.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

namespace vantor::ui {

CollageView::CollageView(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void CollageView::setImage(const QImage& image)
{
    image_ = image;
    imageChanged_ = true;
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

bool CollageView::smoothed() const
{
    // A scale of 2.0 leaves no remainder and draws sharp; 1.5 leaves 0.5 and is smoothed.
    return std::fmod(scale_, 1.0) != 0.0;
}

QSGNode* CollageView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        imageChanged_ = true;  // a picture shown again needs its texture again
        return nullptr;
    }
    if (!node || imageChanged_) {
        // A new picture, a new node: the old one takes its texture along.
        delete node;
        node = window()->createImageNode();
        node->setTexture(window()->createTextureFromImage(image_));
        // The node frees its texture when deleted, which is why deleting the node is enough above.
        node->setOwnsTexture(true);
        imageChanged_ = false;
    }
    // Size and scale can change without a new picture, so both are set on every pass.
    node->setRect(boundingRect());
    node->setFiltering(smoothed() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

QImage CollageView::render() const
{
    if (image_.isNull() || width() <= 0 || height() <= 0) return {};
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A view 411 wide at ratio 2 gives 822 pixels.
    QImage out(QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))),
               QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothed());
    painter.drawImage(QRectF(0, 0, out.width(), out.height()), image_);
    painter.end();
    return out;
}

}  // namespace vantor::ui
