#pragma once
// Input state of the current frame: touches and the mouse. The backend writes it at the start of each
// frame (BeginFrame, then the Set* calls, then EndFrame); game code and the UI event system read it.
//
// Screen positions are in pixels with the origin at the bottom-left corner, y up.
// The mouse acts as the first touch: while no real touch is down, the left button is reported as the
// touch with finger id 0 (Began on press, Moved or Stationary while held, Ended on release).
// Fixed capacity, so a frame never allocates.

#include <engine/math.h>

#include <array>
#include <cstddef>

namespace engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{};
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    static constexpr std::size_t kMaxTouches = 10;
    static constexpr int kMouseButtons = 3;

    std::size_t TouchCount() const { return touchCount_; }
    // Touches of this frame, in the order they began. Out of range gives a canceled default touch.
    const Touch& GetTouch(std::size_t index) const;

    Vector2 MousePosition() const { return mousePosition_; }
    // Button 0 is the left (primary) button.
    bool GetMouseButton(int button) const { return Valid(button) && held_[button]; }
    bool GetMouseButtonDown(int button) const { return Valid(button) && down_[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && up_[button]; }
    bool AnyTouchOrClick() const { return touchCount_ > 0; }
    // Keys by their character ('a'..'z' lower case, '0'..'9', ' '...): held, pressed this frame.
    bool GetKey(char key) const { return ValidKey(key) && keyHeld_[static_cast<unsigned char>(key)]; }
    bool GetKeyDown(char key) const { return ValidKey(key) && keyDown_[static_cast<unsigned char>(key)]; }

    // ---- for backends ----
    // Drops touches that ended last frame, marks the rest Stationary, clears button edges.
    void BeginFrame();
    void SetMousePosition(Vector2 position) { mousePosition_ = position; }
    // A press (down = true) or release; both in one frame count as a click.
    void SetMouseButton(int button, bool down);
    // Adds or updates the touch with this finger id. Beyond kMaxTouches new touches are ignored.
    void SetTouch(int fingerId, Vector2 position, TouchPhase phase);
    // A key press or release; characters outside 7-bit ASCII are ignored.
    void SetKey(char key, bool down);
    // Builds the mouse's touch when no real touch is down.
    void EndFrame();

  private:
    static bool Valid(int button) { return button >= 0 && button < kMouseButtons; }
    static bool ValidKey(char key) { return static_cast<unsigned char>(key) < kKeys; }
    static constexpr std::size_t kKeys = 128;
    Touch* FindTouch(int fingerId, bool real);

    std::array<Touch, kMaxTouches> touches_{};
    std::array<bool, kMaxTouches> mouseTouch_{};  // the entry was built from the mouse
    std::size_t touchCount_ = 0;
    Vector2 mousePosition_{};
    Vector2 previousMousePosition_{};
    std::array<bool, kMouseButtons> held_{};
    std::array<bool, kMouseButtons> down_{};
    std::array<bool, kMouseButtons> up_{};
    std::array<bool, kKeys> keyHeld_{};
    std::array<bool, kKeys> keyDown_{};
};

}  // namespace engine
