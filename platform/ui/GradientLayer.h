#pragma once
// A layer filled with a linear gradient: colours in order, optional locations (0...1, one per
// colour), start and end points in unit coordinates of the layer's bounds ((0, 0.5) to (1, 0.5)
// blends left to right). Main thread only.
#include <vector>

#include "platform/ui/Layer.h"

namespace platform {

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors);
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations);
    Point startPoint() const { return startPoint_; }
    void setStartPoint(Point p);
    Point endPoint() const { return endPoint_; }
    void setEndPoint(Point p);

    void drawInContext(cairo_t* cr) const override;

private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point startPoint_{0.5, 0};
    Point endPoint_{0.5, 1};
};

}  // namespace platform
