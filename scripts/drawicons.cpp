// Draws the program's icons into res/icons/. Run by hand after a change:
//   cmake --build build --target zav-drawicons && build/zav-drawicons res/icons
// The pictures are simple white line art for the dark theme.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace {
const QColor kWhite(255, 255, 255);
// The red used for removing, cancelling and crossing out, and as the fill of the app icon's tile
// and the round toggles' centres.
const QColor kAccent(183, 42, 44);

// Set once in main before any save; every image is written into it, joined to the name with a
// slash.
QString outputFolder;

// Each drawing works in a 64-unit grid and multiplies its coordinates by the scale it is given,
// size / 64. So 125 px gives 1.953125 and 16 px gives 0.25. The image starts fully transparent so
// only the strokes show. The file format follows from the name's suffix.
void save(const QString &name, int size, const std::function<void(QPainter &, qreal)> &draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size / 64.0);
    painter.end();
    image.save(outputFolder + "/" + name);
}

// The width is in grid units and scaled like the coordinates: the default 4 becomes 1 px at 16 px
// and about 7.8 px at 125 px. Round caps and joins soften line ends and polyline corners.
QPen linePen(qreal scale, qreal width = 4, const QColor &color = kWhite)
{
    QPen pen(color, width * scale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A head circle of radius r, with shoulders drawn as a cubic arch. The arch ends 3.6 r below the
// head's centre and 1.9 r to either side, and its control points lie 1.4 r below the centre. For r
// = 7 at (22, 20) the ends fall at (8.7, 45.2) and (35.3, 45.2). The head takes whatever brush is
// set, so callers clear it first.
void person(QPainter &p, qreal s, QPointF head, qreal r)
{
    p.drawEllipse(head * s, r * s, r * s);
    QPainterPath body;
    const QPointF base(head.x(), head.y() + r * 3.6);
    body.moveTo((base.x() - r * 1.9) * s, base.y() * s);
    body.cubicTo((base.x() - r * 1.9) * s, (head.y() + r * 1.4) * s,
                 (base.x() + r * 1.9) * s, (head.y() + r * 1.4) * s,
                 (base.x() + r * 1.9) * s, base.y() * s);
    p.drawPath(body);
}

// Two outlined people, the second larger (r 8 against 7) and set 4 units lower.
void athletes(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 3.5));
    p.setBrush(Qt::NoBrush);
    person(p, s, {22, 20}, 7);
    person(p, s, {42, 24}, 8);
}

// Y grows downwards, so a smaller y is higher. The profile climbs in steps from y 54 to a peak at
// y 12, falls at x 44 and ends at 54. Below it, a base line at y 56 reaches slightly past both
// ends.
void workouts(QPainter &p, qreal s)
{
    p.setPen(linePen(s));
    const QPointF steps[] = {{6, 54}, {6, 40}, {18, 40}, {18, 24}, {32, 24}, {32, 12},
                             {44, 12}, {44, 32}, {58, 32}, {58, 54}};
    QPolygonF profile;
    for (const auto &point : steps)
        profile << point * s;
    p.drawPolyline(profile);
    p.drawLine(QPointF(4, 56) * s, QPointF(60, 56) * s);
}

// The brush is set only after the circle, so the circle stays an outline while the triangle is
// filled. The triangle spans x 25 to 46, a little right of the centre at 32.
void startTesting(QPainter &p, qreal s)
{
    p.setPen(linePen(s));
    p.drawEllipse(QPointF(32, 32) * s, 26 * s, 26 * s);
    QPolygonF triangle({QPointF(25, 19) * s, QPointF(46, 32) * s, QPointF(25, 45) * s});
    p.setBrush(kWhite);
    p.drawPolygon(triangle);
}

// Flat at y 34, then a rise to 20, a drop to 50, a tall spike to 10 and back to the flat line.
void activities(QPainter &p, qreal s)
{
    p.setPen(linePen(s));
    const QPointF pulse[] = {{4, 34}, {16, 34}, {22, 20}, {30, 50}, {38, 10}, {44, 34}, {60, 34}};
    QPolygonF line;
    for (const auto &point : pulse)
        line << point * s;
    p.drawPolyline(line);
}

// An arrow into (down) or out of (up) an open tray: device file transfer.
void transferArrow(QPainter &p, qreal s, bool down)
{
    p.setPen(linePen(s));
    p.drawLine(QPointF(32, 6) * s, QPointF(32, 40) * s);
    // The shaft always runs from y 6 to 40. Down puts the head at 40 with its wings at 28; up puts
    // it at 6 with its wings at 18, so each head is 12 units deep. The tray is an open U from y 40
    // to 56.
    const qreal tip = down ? 40 : 6;
    const qreal wing = down ? 28 : 18;
    p.drawPolyline(QPolygonF({QPointF(20, wing) * s, QPointF(32, tip) * s, QPointF(44, wing) * s}));
    p.drawPolyline(QPolygonF({QPointF(8, 40) * s, QPointF(8, 56) * s, QPointF(56, 56) * s,
                              QPointF(56, 40) * s}));
}

// A dashed frame with an arrow dropping into it.
void dropArea(QPainter &p, qreal s)
{
    // The dashed frame is 52 by 40 and starts at (6, 18). The arrow's shaft starts above it at y 4
    // and ends inside at 42, with the head's wings at 31.
    QPen frame = linePen(s, 3);
    frame.setStyle(Qt::DashLine);
    p.setPen(frame);
    p.drawRoundedRect(QRectF(6 * s, 18 * s, 52 * s, 40 * s), 5 * s, 5 * s);
    p.setPen(linePen(s));
    p.drawLine(QPointF(32, 4) * s, QPointF(32, 42) * s);
    p.drawPolyline(QPolygonF({QPointF(21, 31) * s, QPointF(32, 42) * s, QPointF(43, 31) * s}));
}

// Lines of a list, optionally with a red minus: the device's file list.
void fileList(QPainter &p, qreal s, bool remove)
{
    p.setPen(linePen(s));
    // Four rows 13 units apart, at y 12, 25, 38 and 51. With the round-capped pen, drawPoint gives
    // a dot as wide as the pen. With remove, the last two rows stop at x 34 to leave room for the
    // minus at y 45.
    for (int i = 0; i < 4; ++i) {
        const qreal y = 12 + i * 13;
        p.drawPoint(QPointF(8, y) * s);
        p.drawLine(QPointF(18, y) * s, QPointF(remove && i > 1 ? 34 : 56, y) * s);
    }
    if (!remove)
        return;
    p.setPen(linePen(s, 5, kAccent));
    p.drawLine(QPointF(40, 45) * s, QPointF(60, 45) * s);
}

// The outline takes 16 positions π/8 apart, alternating between radius 28 for teeth and 21 for
// gaps, which gives 8 teeth. Each position adds two points, 0.45 of half a step either side of its
// angle, so teeth and gaps have flat tops. The centre circle of radius 9 is cut out by the
// odd-even fill rule. It is filled white with no outline.
void settings(QPainter &p, qreal s)
{
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = M_PI * i / teeth;
        const qreal r = (i % 2 == 0) ? 28 : 21;
        const qreal half = M_PI / teeth * 0.45;
        const QPointF a(32 + r * qCos(angle - half), 32 + r * qSin(angle - half));
        const QPointF b(32 + r * qCos(angle + half), 32 + r * qSin(angle + half));
        if (i == 0)
            gear.moveTo(a * s);
        else
            gear.lineTo(a * s);
        gear.lineTo(b * s);
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(32, 32) * s, 9 * s, 9 * s);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPath(gear);
}

void logPage(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 3.5));
    p.drawRoundedRect(QRectF(12 * s, 4 * s, 40 * s, 56 * s), 4 * s, 4 * s);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(20, 18 + i * 10) * s, QPointF(i == 3 ? 34 : 44, 18 + i * 10) * s);
}

// A page's picture, small in the upper left, with a sign beside it.
void pictureWith(QPainter &p, qreal s, void (*picture)(QPainter &, qreal),
                 void (*sign)(QPainter &, qreal))
{
    // save and restore confine the 0.7 scale to the picture. Scaling about the origin shrinks it
    // towards the upper left, so (60, 56) lands near (42, 39). That clears the lower right, where
    // every sign sits at full size.
    p.save();
    p.scale(0.7, 0.7);
    picture(p, s);
    p.restore();
    // The restore undoes the picture's pen, so signs draw with this white pen unless they set
    // their own, as redMinusSign does.
    p.setPen(linePen(s));
    sign(p, s);
}

void activityWith(QPainter &p, qreal s, void (*sign)(QPainter &, qreal))
{
    pictureWith(p, s, activities, sign);
}

void workoutWith(QPainter &p, qreal s, void (*sign)(QPainter &, qreal))
{
    pictureWith(p, s, workouts, sign);
}

void minusSign(QPainter &p, qreal s)
{
    // The sign draws with whatever pen is current; pictureWith sets it before the call.
    p.drawLine(QPointF(36, 50) * s, QPointF(60, 50) * s);
}

void plusSign(QPainter &p, qreal s)
{
    p.drawLine(QPointF(36, 50) * s, QPointF(60, 50) * s);
    // The vertical bar crosses the horizontal one at its midpoint, (48, 50).
    p.drawLine(QPointF(48, 38) * s, QPointF(48, 62) * s);
}

void redMinusSign(QPainter &p, qreal s)
{
    // A thicker accent pen replaces the white one before the same minus line is drawn.
    p.setPen(linePen(s, 5, kAccent));
    minusSign(p, s);
}

// The step editor's buttons: a large plus, minus, tick and cross.
void stepPlus(QPainter &p, qreal s)
{
    // The step editor's strokes are 7 units wide, nearly twice the default 4.
    p.setPen(linePen(s, 7));
    p.drawLine(QPointF(12, 32) * s, QPointF(52, 32) * s);
    p.drawLine(QPointF(32, 12) * s, QPointF(32, 52) * s);
}

void stepMinus(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 7, kAccent));
    p.drawLine(QPointF(12, 32) * s, QPointF(52, 32) * s);
}

void tick(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 7));
    p.drawPolyline(QPolygonF({QPointF(10, 34) * s, QPointF(26, 50) * s, QPointF(54, 16) * s}));
}

void cross(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 7, kAccent));
    p.drawLine(QPointF(14, 14) * s, QPointF(50, 50) * s);
    p.drawLine(QPointF(50, 14) * s, QPointF(14, 50) * s);
}

void arrowOut(QPainter &p, qreal s)
{
    // The arrowhead is at x 60 and points right, away from the picture; arrowIn puts it at x 36,
    // pointing back at the picture.
    p.drawLine(QPointF(36, 50) * s, QPointF(60, 50) * s);
    p.drawPolyline(QPolygonF({QPointF(52, 42) * s, QPointF(60, 50) * s, QPointF(52, 58) * s}));
}

void arrowIn(QPainter &p, qreal s)
{
    p.drawLine(QPointF(36, 50) * s, QPointF(60, 50) * s);
    p.drawPolyline(QPolygonF({QPointF(44, 42) * s, QPointF(36, 50) * s, QPointF(44, 58) * s}));
}

// A person or a step profile, crossed out: nothing chosen yet.
void notSelected(QPainter &p, qreal s, void (*picture)(QPainter &, qreal))
{
    // The picture comes first so the accent diagonal from (8, 8) to (56, 56) lies over it.
    picture(p, s);
    p.setPen(linePen(s, 5, kAccent));
    p.drawLine(QPointF(8, 8) * s, QPointF(56, 56) * s);
}

// One person with a plus (add) or a minus (remove) at the lower right.
void athleteChange(QPainter &p, qreal s, bool add)
{
    // One larger person, r 9, left of centre. The horizontal bar is always drawn, white for add
    // and accent for remove. Only add gets the vertical bar at x 51, the horizontal bar's
    // midpoint.
    p.setPen(linePen(s, 3.5));
    p.setBrush(Qt::NoBrush);
    person(p, s, {26, 20}, 9);
    p.setPen(linePen(s, 5, add ? kWhite : kAccent));
    p.drawLine(QPointF(42, 50) * s, QPointF(60, 50) * s);
    if (add)
        p.drawLine(QPointF(51, 41) * s, QPointF(51, 59) * s);
}

void next(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 5));
    p.drawLine(QPointF(8, 32) * s, QPointF(54, 32) * s);
    p.drawPolyline(QPolygonF({QPointF(38, 16) * s, QPointF(54, 32) * s, QPointF(38, 48) * s}));
}

void led(QPainter &p, qreal s, const QColor &color)
{
    // The gradient's centre at (26, 24) sits up and left of the disc's centre (32, 32), so the
    // disc is lighter there and darker towards the rim. At 16 px the scale is 0.25, so the outline
    // is 0.75 px and the radius 6.75 px.
    QRadialGradient glow(QPointF(26, 24) * s, 30 * s);
    glow.setColorAt(0, color.lighter(170));
    glow.setColorAt(0.6, color);
    glow.setColorAt(1, color.darker(160));
    p.setPen(QPen(color.darker(200), 3 * s));
    p.setBrush(glow);
    p.drawEllipse(QPointF(32, 32) * s, 27 * s, 27 * s);
}

// Fill 0 leaves a grey disc inside a white ring, and 2 adds a full accent dot of radius 15. Any
// other value, such as 1, adds a half dot.
void round(QPainter &p, qreal s, int fill)
{
    p.setPen(QPen(kWhite, 5 * s));
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(QPointF(32, 32) * s, 25 * s, 25 * s);
    if (fill == 0)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    if (fill == 2) {
        p.drawEllipse(QPointF(32, 32) * s, 15 * s, 15 * s);
        return;
    }
    // drawPie takes sixteenths of a degree, with 0 at three o'clock and positive angles
    // counter-clockwise. It starts at the top and sweeps 180 degrees through nine o'clock, filling
    // the left half.
    p.drawPie(QRectF(17 * s, 17 * s, 30 * s, 30 * s), 90 * 16, 180 * 16);
}

void caret(QPainter &p, qreal s, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    // Up puts the tip at y 22 above a base at 42; down swaps them. With no pen set, the triangle
    // is a plain grey fill.
    const qreal top = up ? 22 : 42;
    const qreal bottom = up ? 42 : 22;
    p.drawPolygon(QPolygonF({QPointF(14, bottom) * s, QPointF(50, bottom) * s, QPointF(32, top) * s}));
}

void logo(QPainter &p, qreal s)
{
    p.setPen(linePen(s, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32) * s, 29 * s, 29 * s);
    // Twelve spokes 30 degrees apart run from radius 9 to 27 inside the ring of radius 29.
    for (int i = 0; i < 12; ++i) {
        const qreal angle = M_PI * i / 6;
        p.drawLine(QPointF(32 + 9 * qCos(angle), 32 + 9 * qSin(angle)) * s,
                   QPointF(32 + 27 * qCos(angle), 32 + 27 * qSin(angle)) * s);
    }
    QFont font("DejaVu Sans", -1, QFont::Black);
    // The font size follows the scale: 15 units at 512 px is 120 px, and int() drops any fraction.
    font.setPixelSize(int(15 * s));
    p.setFont(font);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    // The grey plate is drawn after the spokes and covers them where the text goes.
    p.drawRoundedRect(QRectF(13 * s, 24 * s, 38 * s, 16 * s), 3 * s, 3 * s);
    // drawText colours glyphs with the pen, not the brush, so the pen becomes white while the
    // brush stays grey.
    p.setPen(kWhite);
    p.drawText(QRectF(0, 23 * s, 64 * s, 18 * s), Qt::AlignCenter, "ZAV");
}

void appIcon(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 12 * s, 12 * s);
    // The logo's coordinates are multiplied by 0.8 s, so its ring of radius 29 becomes 23.2 units.
    logo(p, s * 0.8);
}
// The test page's transport buttons: filled white shapes, as on a player.
void play(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(16, 8) * s, QPointF(54, 32) * s, QPointF(16, 56) * s}));
}

void stopSquare(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(12 * s, 12 * s, 40 * s, 40 * s), 3 * s, 3 * s);
}

void pause(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(14 * s, 10 * s, 13 * s, 44 * s), 2 * s, 2 * s);
    p.drawRoundedRect(QRectF(37 * s, 10 * s, 13 * s, 44 * s), 2 * s, 2 * s);
}

void fastForward(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    // The first triangle's tip touches the second one's base at x 32.
    p.drawPolygon(QPolygonF({QPointF(4, 14) * s, QPointF(32, 32) * s, QPointF(4, 50) * s}));
    p.drawPolygon(QPolygonF({QPointF(32, 14) * s, QPointF(60, 32) * s, QPointF(32, 50) * s}));
}

void skipToLast(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(10, 12) * s, QPointF(44, 32) * s, QPointF(10, 52) * s}));
    // The bar starts 2 units right of the triangle's tip at x 44.
    p.drawRect(QRectF(46 * s, 12 * s, 8 * s, 40 * s));
}

// The brake: a flywheel with its brake shoe.
void indoor(QPainter &p, qreal s)
{
    p.setPen(linePen(s));
    p.setBrush(Qt::NoBrush);
    // A wheel of radius 22 and a hub of radius 5, both centred at (30, 34). A spoke runs from the
    // hub to (47, 18), and a short stroke at the upper right runs from (46, 8) to (58, 20).
    p.drawEllipse(QPointF(30, 34) * s, 22 * s, 22 * s);
    p.drawEllipse(QPointF(30, 34) * s, 5 * s, 5 * s);
    p.drawLine(QPointF(46, 8) * s, QPointF(58, 20) * s);
    p.drawLine(QPointF(30, 34) * s, QPointF(47, 18) * s);
}

void arrow(QPainter &p, qreal s, bool up)
{
    // The lines are 8 units wide, 2 px at 16 px. The shaft always spans y 14 to 50, and the head's
    // wings sit 22 units back from whichever end is the tip.
    p.setPen(linePen(s, 8));
    const qreal tip = up ? 14 : 50;
    const qreal base = up ? 36 : 28;
    p.drawLine(QPointF(32, 14) * s, QPointF(32, 50) * s);
    p.drawPolyline(QPolygonF({QPointF(14, base) * s, QPointF(32, tip) * s, QPointF(50, base) * s}));
}
} // namespace

int main(int argc, char **argv)
{
    // This must be set before the QGuiApplication exists, since the platform is chosen when it is
    // built. Offscreen lets the tool run without a display, and the application object is still
    // needed for the logo's text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The first argument names the output folder, else res/icons relative to the working
    // directory. The folder must already exist, because QImage::save does not create it.
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("res/icons");

    // Each call gives a file name, a pixel size and a drawing; the same drawing at 64 and 125 px
    // differs only in the scale it receives.
    save("Athletes_small.png", 64, athletes);
    save("Workouts_small.png", 64, workouts);
    save("Start_Testing_small.png", 64, startTesting);
    save("Activities.png", 64, activities);
    // Drawings that need more than a painter and a scale are wrapped in lambdas that fix the extra
    // argument.
    save("downloading.png", 64, [](QPainter &p, qreal s) { transferArrow(p, s, true); });
    save("Settings_small.png", 64, settings);
    save("Download_125x125px.png", 125, [](QPainter &p, qreal s) { transferArrow(p, s, true); });
    save("Upload_125x125px.png", 125, [](QPainter &p, qreal s) { transferArrow(p, s, false); });
    save("DropArea_125x125px.png", 125, dropArea);
    save("Filelist.png", 64, [](QPainter &p, qreal s) { fileList(p, s, false); });
    save("Filelist_remove.png", 64, [](QPainter &p, qreal s) { fileList(p, s, true); });
    save("Log.png", 64, logPage);
    save("Settings_125x125px.png", 125, settings);
    save("Athlete_Not_selected.png", 64, [](QPainter &p, qreal s) { notSelected(p, s, athletes); });
    save("Workout_Not_selected.png", 64, [](QPainter &p, qreal s) { notSelected(p, s, workouts); });
    // The landing page's large buttons.
    save("Athlete_125x125px.png", 125, athletes);
    save("Workout_125x125px.png", 125, workouts);
    save("Start_125x125px.png", 125, startTesting);
    save("Activities_125x125px.png", 125, activities);
    save("Athlete_add.png", 64, [](QPainter &p, qreal s) { athleteChange(p, s, true); });
    save("Athlete_remove.png", 64, [](QPainter &p, qreal s) { athleteChange(p, s, false); });
    save("Next.png", 64, next);
    save("led_green.png", 16, [](QPainter &p, qreal s) { led(p, s, QColor(40, 200, 60)); });
    save("led_red.png", 16, [](QPainter &p, qreal s) { led(p, s, QColor(220, 40, 40)); });
    save("roundOff.png", 24, [](QPainter &p, qreal s) { round(p, s, 0); });
    save("roundPartially.png", 24, [](QPainter &p, qreal s) { round(p, s, 1); });
    save("roundOn.png", 24, [](QPainter &p, qreal s) { round(p, s, 2); });
    save("caret_down.png", 16, [](QPainter &p, qreal s) { caret(p, s, false); });
    save("caret_up.png", 16, [](QPainter &p, qreal s) { caret(p, s, true); });
    // At 512 px the logo gets a scale of 8.
    save("ZAV_ERG_white_512x512.png", 512, logo);
    save("Activities_remove.png", 64, [](QPainter &p, qreal s) { activityWith(p, s, minusSign); });
    save("Activities_Export.png", 64, [](QPainter &p, qreal s) { activityWith(p, s, arrowOut); });
    save("Activities_Import.png", 64, [](QPainter &p, qreal s) { activityWith(p, s, arrowIn); });
    save("Workout_add.png", 64, [](QPainter &p, qreal s) { workoutWith(p, s, plusSign); });
    save("Workout_remove.png", 64, [](QPainter &p, qreal s) { workoutWith(p, s, redMinusSign); });
    save("Workout_Export.png", 64, [](QPainter &p, qreal s) { workoutWith(p, s, arrowOut); });
    save("Workout_Import.png", 64, [](QPainter &p, qreal s) { workoutWith(p, s, arrowIn); });
    save("Step_add.png", 64, stepPlus);
    save("Step_remove.png", 64, stepMinus);
    save("Step_apply.png", 64, tick);
    save("Step_cancel.png", 64, cross);
    save("Media-Play.png", 64, play);
    save("Media-Stop.png", 64, stopSquare);
    save("Media-Pause.png", 64, pause);
    save("Media Fast-forward.png", 64, fastForward);
    save("Media Last.png", 64, skipToLast);
    save("indoor.png", 64, indoor);
    // White on the dark theme, whatever the names say.
    save("arrow-up_262626_16.png", 16, [](QPainter &p, qreal s) { arrow(p, s, true); });
    save("arrow-down_262626_16.png", 16, [](QPainter &p, qreal s) { arrow(p, s, false); });

    // The application icon is drawn without save so that it can be written in the ico format
    // through QImageWriter. Its 256 px canvas gives a scale of 4.
    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    appIcon(painter, 256 / 64.0);
    painter.end();
    QImageWriter writer(outputFolder + "/ZAV_ERG_ICON_512x512px.ico", "ico");
    // The exit status comes from this write alone: 0 when the ico file is written, 1 when it is
    // not.
    return writer.write(icon) ? 0 : 1;
}
