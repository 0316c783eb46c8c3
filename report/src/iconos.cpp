/*
 * Draws the preview toolbar icons and the logo with QPainter at run time. dibuja paints one Imagen
 * into a w x h box, and the lens and printer images centre a square of side min(w, h) in it.
 * imagen renders that into a pixmap twice the size with device pixel ratio 2. icono pairs the
 * active colours (Normal) with the grey ones (Disabled). logo scales a design laid out on a
 * 64-unit square, and both paths share the lupa helper and the three colour constants.
 */
#include "iconos.h"

#include <QPainter>
#include <QPainterPath>

namespace rolvex::interno {

namespace {

// trazo colours strokes and acento colours details in the active look; in the disabled look
// apagado replaces both.
const QColor trazo(40, 60, 90);
const QColor acento(30, 120, 200);
const QColor apagado(165, 165, 165);

// A magnifier with its lens at (cx, cy) and radius r.
void lupa(QPainter& p, qreal cx, qreal cy, qreal r, const QColor& c)
{
    p.setPen(QPen(c, 1.6));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap));
    // 0.72 is just over 1/√2, so the handle starts about on the lens rim on the lower-right
    // diagonal and reaches a further 0.8 r along each axis.
    const qreal d = r * 0.72;
    p.drawLine(QPointF(cx + d, cy + d), QPointF(cx + d + r * 0.8, cy + d + r * 0.8));
}

// A triangle pointing left (derecha false) or right, inside the rectangle.
void flecha(QPainter& p, const QRectF& r, bool derecha, const QColor& c)
{
    QPainterPath t;
    if (derecha) {
        t.moveTo(r.left(), r.top());
        t.lineTo(r.right(), r.center().y());
        t.lineTo(r.left(), r.bottom());
    } else {
        t.moveTo(r.right(), r.top());
        t.lineTo(r.left(), r.center().y());
        t.lineTo(r.right(), r.bottom());
    }
    t.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(t);
}

void dibuja(QPainter& p, Imagen que, qreal w, qreal h, bool activo)
{
    const QColor c = activo ? trazo : apagado;
    const QColor a = activo ? acento : apagado;
    // The centred square keeps the round shapes round in non-square boxes: w 24, h 20 gives m 20,
    // x0 2, y0 0.
    const qreal m = std::min(w, h);
    const qreal x0 = (w - m) / 2, y0 = (h - m) / 2;
    switch (que) {
    case Imagen::ZoomMas:
    case Imagen::ZoomMenos:
    case Imagen::Zoom100: {
        const qreal r = m * 0.32, cx = x0 + m * 0.4, cy = y0 + m * 0.4;
        lupa(p, cx, cy, r, c);
        p.setPen(QPen(a, 1.6, Qt::SolidLine, Qt::FlatCap));
        if (que == Imagen::Zoom100) {
            // "1:1": two bars and a colon.
            p.drawLine(QPointF(cx - r * 0.45, cy - r * 0.5), QPointF(cx - r * 0.45, cy + r * 0.5));
            p.drawLine(QPointF(cx + r * 0.45, cy - r * 0.5), QPointF(cx + r * 0.45, cy + r * 0.5));
            p.setPen(Qt::NoPen);
            p.setBrush(a);
            // The colon dots have a fixed radius of 0.8 logical pixels, so they do not grow with
            // the icon.
            p.drawEllipse(QPointF(cx, cy - r * 0.25), 0.8, 0.8);
            p.drawEllipse(QPointF(cx, cy + r * 0.25), 0.8, 0.8);
        } else {
            p.drawLine(QPointF(cx - r * 0.55, cy), QPointF(cx + r * 0.55, cy));
            if (que == Imagen::ZoomMas)
                p.drawLine(QPointF(cx, cy - r * 0.55), QPointF(cx, cy + r * 0.55));
        }
        break;
    }
    case Imagen::PrimeraPagina:
    case Imagen::UltimaPagina: {
        const bool ultima = que == Imagen::UltimaPagina;
        const qreal ancho = w * 0.62, alto = h * 0.56;
        const qreal x = (w - ancho) / 2, y = (h - alto) / 2;
        // The bar is 2 units wide with a 1-unit gap, and the triangle takes the rest of the width:
        // on a 24-wide icon, ancho 14.88 leaves it 11.88.
        const qreal barra = 2;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The last-page image puts the triangle first and the bar at its right edge; the
        // first-page image mirrors that.
        if (ultima) {
            flecha(p, QRectF(x, y, ancho - barra - 1, alto), true, c);
            p.drawRect(QRectF(x + ancho - barra, y, barra, alto));
        } else {
            p.drawRect(QRectF(x, y, barra, alto));
            flecha(p, QRectF(x + barra + 1, y, ancho - barra - 1, alto), false, c);
        }
        break;
    }
    case Imagen::PaginaAtras:
    case Imagen::PaginaDelante: {
        const qreal ancho = w * 0.45, alto = h * 0.56;
        flecha(p, QRectF((w - ancho) / 2, (h - alto) / 2, ancho, alto), que == Imagen::PaginaDelante, c);
        break;
    }
    case Imagen::AcercaDe: {
        const qreal r = m * 0.4;
        const QPointF centro(w / 2, h / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(a);
        p.drawEllipse(centro, r, r);
        p.setBrush(Qt::white);
        // A white dot above a rounded white stem form an "i" on the accent disc.
        p.drawEllipse(QPointF(centro.x(), centro.y() - r * 0.5), r * 0.16, r * 0.16);
        p.drawRoundedRect(QRectF(centro.x() - r * 0.14, centro.y() - r * 0.2, r * 0.28, r * 0.85), 0.6, 0.6);
        break;
    }
    case Imagen::Imprimir: {
        // The three rectangles overlap top to bottom, so the order of drawing decides which edges
        // stay visible.
        const qreal x = x0 + m * 0.1, ancho = m * 0.8;
        p.setPen(QPen(c, 1.2));
        // Sheet going in at the top, the body, the printed sheet coming out.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + ancho * 0.22, y0 + m * 0.08, ancho * 0.56, m * 0.3));
        p.setBrush(activo ? QColor(200, 210, 225) : QColor(225, 225, 225));
        p.drawRoundedRect(QRectF(x, y0 + m * 0.36, ancho, m * 0.34), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + ancho * 0.22, y0 + m * 0.58, ancho * 0.56, m * 0.32));
        p.setPen(QPen(a, 1));
        p.drawLine(QPointF(x + ancho * 0.32, y0 + m * 0.72), QPointF(x + ancho * 0.68, y0 + m * 0.72));
        p.drawLine(QPointF(x + ancho * 0.32, y0 + m * 0.81), QPointF(x + ancho * 0.6, y0 + m * 0.81));
        break;
    }
    }
}

QPixmap imagen(Imagen que, int ancho, int alto, bool activo)
{
    // The pixmap has twice the pixels with ratio 2, so dibuja still works in ancho x alto logical
    // units: 24 x 24 becomes 48 x 48 pixels.
    QPixmap px(ancho * 2, alto * 2);
    px.setDevicePixelRatio(2);
    // The transparent fill gives the icon a clear ground before any drawing.
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    dibuja(p, que, ancho, alto, activo);
    return px;
}

}  // namespace

QIcon icono(Imagen que, int ancho, int alto)
{
    QIcon i;
    i.addPixmap(imagen(que, ancho, alto, true), QIcon::Normal);
    i.addPixmap(imagen(que, ancho, alto, false), QIcon::Disabled);
    return i;
}

QPixmap logo(int lado)
{
    QPixmap px(lado, lado);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // s maps the 64-unit layout to lado pixels: lado 128 gives s 2.
    const qreal s = lado / 64.0;
    p.scale(s, s);
    // A sheet with text lines, a folded corner and a magnifier over it.
    QPainterPath hoja;
    hoja.moveTo(10, 4);
    hoja.lineTo(40, 4);
    hoja.lineTo(52, 16);
    hoja.lineTo(52, 60);
    hoja.lineTo(10, 60);
    hoja.closeSubpath();
    p.setPen(QPen(trazo, 2));
    p.setBrush(Qt::white);
    p.drawPath(hoja);
    p.drawLine(QPointF(40, 4), QPointF(40, 16));
    p.drawLine(QPointF(40, 16), QPointF(52, 16));
    p.setPen(QPen(acento, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(17, 24 + i * 7), QPointF(i % 2 ? 36 : 44, 24 + i * 7));
    // The lens sits over the lower part of the sheet; its handle ends near 56.7, inside the
    // 64-unit square.
    lupa(p, 40, 42, 11, trazo);
    return px;
}

}  // namespace rolvex::interno
