#pragma once
// The device: screen size, the application identifier and web links. Headless links are
// recorded, never run through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class World;

class Platform {
  public:
    explicit Platform(World& world) : world_(world) {}

    std::string applicationIdentifier = "com.kerb.citydrive";
    int screenWidth = 1920;
    int screenHeight = 1080;

    // Only http and https links are opened; others are refused with a warning.
    bool OpenURL(std::string_view url);
    const std::vector<std::string>& openedLinks() const { return links_; }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

  private:
    World& world_;
    std::vector<std::string> links_;
    bool quitRequested_ = false;
};

bool IsWebLink(std::string_view url);

}  // namespace kerb
