;;; What the editor tests in Emacs share: the log that
;;; TELMCKSUM_EDITOR_LOG names, and a wait on the event loop.
(require 'cl-lib)
(defvar telm-test-log (getenv "TELMCKSUM_EDITOR_LOG"))
(defun telm-wait (predicate)
  "Runs the event loop until PREDICATE holds, for 10 s at most."
  (let ((deadline (+ (float-time) 10)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall predicate)))
