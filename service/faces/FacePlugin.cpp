// The face detector plugin of the local service: OpenCV's cascade classifier behind a C
// interface, so the service loads OpenCV only when it reads a folder of photos.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <exception>
#include <vector>

extern "C" {

// A detector of the cascade file `cascade`, or null when the file does not load.
__attribute__((visibility("default"))) void* vantor_faces_open(const char* cascade)
{
    try {
        // One detector a thread, and the service reads several photos at once: OpenCV's own
        // thread pool would only compete with those threads.
        cv::setNumThreads(0);
        auto* classifier = new cv::CascadeClassifier();
        if (classifier->load(cascade) && !classifier->empty()) return classifier;
        delete classifier;
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Finds faces in an 8-bit grey picture (rows `stride` bytes apart) no smaller than `minSide`
// pixels; writes the largest one's x, y, width and height to `box` and answers 1, or answers 0.
__attribute__((visibility("default"))) int vantor_faces_largest(void* detector, const unsigned char* grey, int width,
                                                                int height, int stride, int minSide, int* box)
{
    try {
        const cv::Mat image(height, width, CV_8UC1, const_cast<unsigned char*>(grey), static_cast<std::size_t>(stride));
        cv::Mat equalized;
        cv::equalizeHist(image, equalized);
        std::vector<cv::Rect> faces;
        static_cast<cv::CascadeClassifier*>(detector)->detectMultiScale(equalized, faces, 1.1, 4, 0,
                                                                        cv::Size(minSide, minSide));
        const cv::Rect* best = nullptr;
        for (const cv::Rect& face : faces)
            if (!best || face.area() > best->area()) best = &face;
        if (!best) return 0;
        box[0] = best->x;
        box[1] = best->y;
        box[2] = best->width;
        box[3] = best->height;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

__attribute__((visibility("default"))) void vantor_faces_close(void* detector)
{
    delete static_cast<cv::CascadeClassifier*>(detector);
}
}
