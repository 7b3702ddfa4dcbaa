;;; The same steps in Emacs with eglot, in batch: the README's
;;; configuration is loaded first, then this opens the failing map given
;;; in TELMCKSUM_EDITOR_MAP. Each step is a line in the log that
;;; TELMCKSUM_EDITOR_LOG names; the last is "passed" or why it failed.
(load (expand-file-name "emacs_common.el" (file-name-directory load-file-name)) nil t)
(defun telm-say (text)
  (with-temp-buffer
    (insert text "\n")
    (append-to-file (point-min) (point-max) telm-test-log)))
(defun telm-fail (text)
  (telm-say (concat "failed: " text))
  (kill-emacs 1))

(defun telm-diagnostics ()
  "The buffer's diagnostics in the order of their places."
  (sort (flymake-diagnostics)
        (lambda (one two) (< (flymake-diagnostic-beg one) (flymake-diagnostic-beg two)))))
(defun telm-lines-and-codes ()
  "Each diagnostic's line and code: \"line 4 trailing_blank\"."
  (mapconcat (lambda (diagnostic)
               (let ((text (flymake-diagnostic-text diagnostic)))
                 (string-match "\\[\\([a-z0-9_]+\\)\\]" text)
                 (format "line %d %s" (line-number-at-pos (flymake-diagnostic-beg diagnostic))
                         (match-string 1 text))))
             (telm-diagnostics) ", "))

(condition-case failure
    (progn
      (find-file (getenv "TELMCKSUM_EDITOR_MAP"))
      (unless (eq major-mode 'telmmap-mode)
        (telm-fail (format "major mode %s" major-mode)))
      ;; eglot-ensure connects once a command ends, as after typing.
      (run-hooks 'post-command-hook)
      (unless (telm-wait (lambda () (eglot-current-server)))
        (telm-fail "no server"))
      (telm-say (format "attached: %s" (plist-get (eglot--server-info (eglot-current-server))
                                                  :name)))
      (unless (telm-wait (lambda () (cdr (flymake-diagnostics))))
        (telm-fail "no diagnostics"))
      (let* ((diagnostic (car (telm-diagnostics)))
             (begin (flymake-diagnostic-beg diagnostic)))
        ;; Eglot shows the source and the code before the message.
        (let ((text (car (split-string (flymake-diagnostic-text diagnostic) "\n"))))
          (unless (string-match "^telmcksum-explain \\[\\([a-z0-9_]+\\)\\]: \\(.*\\)" text)
            (telm-fail (concat "a diagnostic without its code: " text)))
          (telm-say (format "diagnostic: line %d, column %d, %s: %s"
                            (line-number-at-pos begin)
                            (save-excursion (goto-char begin) (1+ (current-column)))
                            (match-string 1 text) (match-string 2 text))))
        (telm-say (concat "diagnostics: " (telm-lines-and-codes))))
      ;; Hover the 'f' of row 1, line 4.
      (goto-char (point-min))
      (forward-line 3)
      (forward-char 1)
      (let ((hover (jsonrpc-request (eglot-current-server) :textDocument/hover
                                    (eglot--TextDocumentPositionParams))))
        (telm-say (concat "hover: "
                          (replace-regexp-in-string
                           "\n+" " / " (plist-get (plist-get hover :contents) :value)))))
      ;; Imenu groups the symbols by kind: they are listed in the order of
      ;; the file.
      (let* ((leaves (cl-loop for (_kind . entries) in (eglot-imenu)
                              append entries))
             (sorted (sort leaves (lambda (one two) (< (cdr one) (cdr two)))))
             (names (cl-remove-if (lambda (name) (string-prefix-p "layer" name))
                                  (mapcar #'car sorted))))
        (telm-say (concat "outline: " (mapconcat #'identity names ", "))))
      ;; The quick fix of each failure, on its line; the first leaves the
      ;; second's diagnostic.
      (dolist (line '(4 5))
        (goto-char (point-min))
        (forward-line (1- line))
        (let ((actions (eglot-code-actions (line-beginning-position) (line-end-position)
                                           "quickfix")))
          (unless actions (telm-fail "no code action"))
          (telm-say (concat "quick fix: " (plist-get (car actions) :title)))
          ;; As a user takes it: the one quick fix here is applied at once.
          (eglot-code-actions (line-beginning-position) (line-end-position) "quickfix" t))
        (when (= line 4)
          (unless (telm-wait (lambda () (= (length (flymake-diagnostics)) 1)))
            (telm-fail "the first fix leaves no single diagnostic"))
          (telm-say (concat "left: " (telm-lines-and-codes)))))
      (save-buffer)
      (unless (telm-wait (lambda () (null (flymake-diagnostics))))
        (telm-fail "the diagnostics stay after the fix"))
      (telm-say "saved: no diagnostics")
      (telm-say "passed")
      (kill-emacs 0))
  (error (telm-fail (format "%S" failure))))
