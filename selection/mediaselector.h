// Chooses the footage and the pictures that fill the production's segments.
#pragma once

namespace constr {

class MediaSelector {
public:
    // In [0, 1]; 0 keeps the user's order.
    void setShuffle(float amount) { shuffle_ = amount; }
    float shuffleAmount() const { return shuffle_; }
    // Treat every slot as a picture slot; nothing sets it.
    bool allSlotsFlag() const { return allSlots_; }

private:
    float shuffle_ = 0.0f;
    bool allSlots_ = false;
};

} // namespace constr
