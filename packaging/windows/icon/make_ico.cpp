// Makes the Windows icon file from her launcher icons, the PNGs that tavelin-make-icon draws at
// each size: the ones Windows asks for (16, 24, 32 and 48 px in lists and on the taskbar, 64 and
// 256 px in Explorer's large views) go into one .ico file, each kept as the PNG it is.
//   tavelin-make-ico OUT.ico ICON.png...
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QVector>
#include <QtEndian>

#include <cstdio>

namespace {

const int iconSizes[] = {16, 24, 32, 48, 64, 256};

void appendLittleEndian16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// The .ico layout: a 6-byte header, one 16-byte entry per image, then the images. An entry's
// width and height are bytes, where 0 stands for 256.
QByteArray icoFile(const QVector<QByteArray> &pngs, const QVector<int> &sizes)
{
    const int headerSize = 6, entrySize = 16;
    QByteArray out;
    appendLittleEndian16(out, 0); // reserved
    appendLittleEndian16(out, 1); // an icon, not a cursor
    appendLittleEndian16(out, quint16(pngs.size()));
    quint32 offset = quint32(headerSize + entrySize * pngs.size());
    for (int i = 0; i < pngs.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]);
        out.append(side).append(side);
        out.append(char(0)).append(char(0)); // no palette, reserved
        appendLittleEndian16(out, 1); // colour planes
        appendLittleEndian16(out, 32); // bits per pixel
        appendLittleEndian32(out, quint32(pngs[i].size()));
        appendLittleEndian32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.append(png);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavelin-make-ico OUT.ico ICON.png...\n");
        return 2;
    }
    QVector<QByteArray> pngs;
    QVector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        const QByteArray png = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QImage image = QImage::fromData(png, "PNG");
        if (image.isNull() || image.width() != image.height() || image.width() > 256) {
            std::fprintf(stderr, "tavelin-make-ico: %s is not a square PNG of 256 px or less\n",
                         argv[i]);
            return 1;
        }
        pngs.append(png);
        sizes.append(image.width());
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(icoFile(pngs, sizes)) < 0 || !out.flush()) {
        std::fprintf(stderr, "tavelin-make-ico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
