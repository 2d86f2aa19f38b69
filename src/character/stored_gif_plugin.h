#pragma once

#include <QImageIOPlugin>

// Serves the stored GIF format (character/stored_gif_format.h) to QImageReader, and so to QMovie.
// Built into the core library as a static plugin; it answers only to its own format name.
class StoredGifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "stored_gif_plugin.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override;
};
