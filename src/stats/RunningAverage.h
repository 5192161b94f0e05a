#pragma once

namespace tesvara {

// The mean of the samples seen so far, kept without the samples.
class RunningAverage {
public:
    void add(double sample)
    {
        mean_ = (mean_ * count_ + sample) / (count_ + 1);
        count_ += 1;
    }
    void set(double mean, double count)
    {
        mean_ = mean;
        count_ = count;
    }
    double mean() const { return mean_; }
    double count() const { return count_; }

private:
    double mean_ = 0;
    double count_ = 0;
};

} // namespace tesvara
