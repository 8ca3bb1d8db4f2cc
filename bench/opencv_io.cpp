// The floor for a file-to-file run: OpenCV reads a picture file and writes it back, nothing
// else. Used to compare whole-process figures of tintorel-batch.
#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tintorel_opencv_io INPUT OUTPUT\n");
        return 2;
    }
    const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (picture.empty() || !cv::imwrite(argv[2], picture)) return 1;
    return 0;
}
