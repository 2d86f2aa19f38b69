/*
 * Supplies the fixed list of movie paths, written with forward slashes and in an order that
 * carries meaning.
 */
#include "pet_files.h"

namespace assetkit {

QStringList movieFiles()
{
    return {"image/init1.gif",     "image/main.gif",         "image/openeyetalk.gif",
            "image/lefttalk1.gif", "image/righttalk.gif",    "image/ao.gif",
            "image/uptalk.gif",    "image/closeeyetalk.gif", "image/wink.gif",
            "image/sad.gif",       "image/dizi.gif",         "image/sing2.gif",
            "image/sing3.gif"};
}

} // namespace assetkit
