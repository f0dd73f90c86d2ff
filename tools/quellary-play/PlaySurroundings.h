// What a quellary-play run needs around the player, made in this order and taken down in the
// reverse: the program's units (imaging, skin), the program folder's default skin (with the
// player's parts) and English texts, the resource library over the user's resource folder (or
// $QUELLARY_RESOURCE_DIR), and the window host, installed in the object factory and in Morphis
// before any player or preview is made.
#pragma once

#include <memory>
#include <string>

class TProgramUnits;
class TVideoWindowHost;
struct IVideoWindowHost;

namespace quellaryplay {

class PlaySurroundings {
public:
    PlaySurroundings();
    ~PlaySurroundings();
    PlaySurroundings(const PlaySurroundings&) = delete;
    PlaySurroundings& operator=(const PlaySurroundings&) = delete;

    // False with `error` set when a part is missing.
    bool Ready(std::string& error) const;
    TVideoWindowHost& Host() const { return *m_host; }

private:
    std::unique_ptr<TProgramUnits> m_units;
    std::string m_error;
    std::unique_ptr<TVideoWindowHost> m_host;
};

}  // namespace quellaryplay
