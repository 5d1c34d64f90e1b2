public class Point {
    int x;
    int y;

    Point(int x, int y) {
        this.x = x;
        this.y = y;
    }

    int Sum() {
        int s = x + y;
        return s;
    }
}
